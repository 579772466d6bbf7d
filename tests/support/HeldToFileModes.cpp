/*
 * Removes the two DAC-bypass capabilities from the calling thread's effective set through raw
 * capget and capset, keeping the saved sets. They are restored on destruction only if the removal
 * succeeded.
 */
#include "HeldToFileModes.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace test {

HeldToFileModes::HeldToFileModes() {
  if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
  __user_cap_data_struct held[_LINUX_CAPABILITY_U32S_3];
  std::memcpy(held, m_saved, sizeof held);
  // Both capability numbers are below 32, so only the first 32-bit word needs changing.
  held[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  m_changed = ::syscall(SYS_capset, &m_header, held) == 0;
  if (!m_changed) std::perror("capset");
}

HeldToFileModes::~HeldToFileModes() {
  if (m_changed) ::syscall(SYS_capset, &m_header, m_saved);
}

}  // namespace test
