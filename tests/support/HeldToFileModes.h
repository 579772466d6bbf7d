#pragma once
// While alive, the calling thread is held to files' permission bits as any user is: the
// capabilities by which root reads and searches whatever it likes (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH) leave the thread's effective set, and come back when it goes. Tests of a
// file that cannot be read then behave the same as root (CI) and as a user. Other threads keep
// theirs: capabilities are per thread.

#include <linux/capability.h>

namespace test {

class HeldToFileModes {
 public:
  HeldToFileModes();
  ~HeldToFileModes();
  HeldToFileModes(const HeldToFileModes&) = delete;
  HeldToFileModes& operator=(const HeldToFileModes&) = delete;

 private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[_LINUX_CAPABILITY_U32S_3]{};
  bool m_changed = false;
};

}  // namespace test
