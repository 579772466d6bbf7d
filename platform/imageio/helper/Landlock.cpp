#include "Landlock.h"

#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace imageio::detail {
namespace {

// The system's header knows the first two versions of Landlock; the later rights are numbered as
// in the kernel's own, with the version that brought each.
constexpr std::uint64_t kFileRightsOfVersion1 = (std::uint64_t{1} << 13) - 1;  // execute .. make_sym
constexpr std::uint64_t kRefer = std::uint64_t{1} << 13;                         // 2
constexpr std::uint64_t kTruncate = std::uint64_t{1} << 14;                      // 3
constexpr std::uint64_t kIoctlOnDevices = std::uint64_t{1} << 15;                // 5
constexpr std::uint64_t kBindTcp = 1, kConnectTcp = 2;                           // 4
constexpr std::uint64_t kAbstractUnixSockets = 1, kSignals = 2;                  // 6

// The ruleset's attributes as of version 6; a kernel that knows fewer takes them while the
// fields it does not know are zero.
struct RulesetAttributes {
  std::uint64_t handledFileRights = 0;
  std::uint64_t handledNetRights = 0;
  std::uint64_t scoped = 0;
};

RulesetAttributes everythingOf(long version) {
  RulesetAttributes handled{.handledFileRights = kFileRightsOfVersion1};
  if (version >= 2) handled.handledFileRights |= kRefer;
  if (version >= 3) handled.handledFileRights |= kTruncate;
  if (version >= 4) handled.handledNetRights = kBindTcp | kConnectTcp;
  if (version >= 5) handled.handledFileRights |= kIoctlOnDevices;
  if (version >= 6) handled.scoped = kAbstractUnixSockets | kSignals;
  return handled;
}

}  // namespace

bool enterLandlock() {
  const long version = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (version < 1) return false;
  const RulesetAttributes handled = everythingOf(version);
  const int ruleset = int(::syscall(SYS_landlock_create_ruleset, &handled, sizeof handled, 0));
  if (ruleset < 0) return false;
  const bool entered = ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
  ::close(ruleset);
  return entered;
}

}  // namespace imageio::detail
