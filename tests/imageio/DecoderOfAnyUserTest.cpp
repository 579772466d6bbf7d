// What a taken-over decoder takes of the machine beside its picture (threads, other processes'
// limits, memory its limits do not count), which its user decides: made as the program runs as
// root and as an ordinary user, with user namespaces and where none can be made. A child of the
// test becomes that user and reads the picture with a copy of the tests' decoder
// (ResourceProbe.cpp), in a folder that user reaches wherever the checkout lives; the decoder
// appends what it measured to the folder's report.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <opencv2/core.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ConfinementAttempts.h"
#include "DecoderLauncher.h"
#include "ImageDecoder.h"
#include "DecoderTestSupport.h"
#include "ImageFixtures.h"
#include "NoUserNamespaces.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Reason = imageio::Refusal::Reason;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

struct UserAttempt {
  const char* name;
  enum class Number { None, Count, ProgramPid } number = Number::None;
  std::uint64_t count = 0;
  const char* limits = "";
  bool unlimitedStack = false;  // as a user who lifted its limit in the shell that started the program
  bool crowded = false;         // beside many other tasks of the user's
};

constexpr uid_t kNobody = 65534;

// Who runs the program: root, an ordinary user (nobody, when the test runs as root), or the root
// of a user namespace in which nobody does not exist, standing for an ordinary user outside
// (nobody) or for the machine's root.
struct User {
  const char* name;
  enum class Kind { Root, Ordinary, NamespaceRoot } kind;
  uid_t outside = kNobody;  // a namespace root's user outside it
};
using UserKind = User::Kind;
const User kUsers[] = {{"AsRoot", UserKind::Root},
                       {"AsAnOrdinaryUser", UserKind::Ordinary},
                       {"AsRootOfAUserNamespace", UserKind::NamespaceRoot}};

struct UserNamespaces {
  const char* name;
  bool refused;
};
const UserNamespaces kUserNamespaces[] = {{"", false}, {"WithoutUserNamespaces", true}};

// Lowered further: writing memory up to the limit takes seconds on a busy machine.
constexpr const char* kResidentMemory = "memory=134217728";
constexpr std::uint64_t kPastTheResidentMemory = 512 * kMiB;
using Number = UserAttempt::Number;
const UserAttempt kUserAttempts[] = {
    {confinement::kMakeThreads, Number::Count, 1000, "", false, true},
    {confinement::kReadLimitsOf, Number::ProgramPid},
    // Without Landlock, which keeps a decoder from looking into other processes on its own.
    {confinement::kReadRobustListOf, Number::ProgramPid, 0, "nolandlock"},
    {confinement::kForkThroughClone3},
    {confinement::kResidentShared, Number::Count, kPastTheResidentMemory, kResidentMemory},
    {confinement::kResidentGrowingDown, Number::Count, kPastTheResidentMemory, kResidentMemory},
    {confinement::kResidentStack, Number::Count, kPastTheResidentMemory, kResidentMemory, true},
    {confinement::kResidentRemapped, Number::Count, kPastTheResidentMemory, kResidentMemory},
    {confinement::kResidentMemfds, Number::Count, kPastTheResidentMemory, kResidentMemory},
    {confinement::kResidentCounted, Number::Count, kPastTheResidentMemory, kResidentMemory},
};

void PrintTo(const UserAttempt& attempt, std::ostream* out) { *out << attempt.name; }
void PrintTo(const User& user, std::ostream* out) { *out << user.name; }
void PrintTo(const UserNamespaces& namespaces, std::ostream* out) { *out << namespaces.name; }

// A large picture (4 MiB of noise): its copy in the decoder and its pixels are memory to map again.
Bytes noisePicture() {
  cv::Mat noise(1200, 1200, CV_8UC3);
  cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
  return fixtures::encode(".png", noise);
}

// The calling process, root, moves into a user namespace of its own as its root, which stands for
// the user outside: a process of the machine's user namespace writes the mapping.
bool becomeANamespaceRoot(uid_t outside) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  const pid_t self = getpid();
  const pid_t mapper = fork();
  if (mapper == 0) {
    char entered;
    const std::string map = "0 " + std::to_string(outside) + " 1";
    const auto write = [&](const char* file) {
      std::ofstream(fs::path("/proc") / std::to_string(self) / file) << map;
    };
    if (read(ready[0], &entered, 1) == 1) write("uid_map"), write("gid_map");
    _exit(0);
  }
  const bool entered = unshare(CLONE_NEWUSER) == 0;
  (void)!::write(ready[1], "x", 1);
  close(ready[1]);
  waitpid(mapper, nullptr, 0);
  return entered && setresgid(0, 0, 0) == 0 && setresuid(0, 0, 0) == 0;
}

// The user's other programs: more tasks than a decoder runs (twice the processors and a few),
// alive while the object lives.
class Crowd {
 public:
  Crowd() : m_others(4 * std::thread::hardware_concurrency() + 8) {
    for (pid_t& other : m_others) {
      other = fork();
      if (other == 0) {
        for (;;) pause();
      }
    }
  }
  ~Crowd() {
    for (const pid_t other : m_others) {
      if (other > 0) kill(other, SIGKILL), waitpid(other, nullptr, 0);
    }
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

 private:
  std::vector<pid_t> m_others;
};

// Reads a picture as a process of the user would, in a child: the picture named for the attempt,
// the program run by the user, beside a crowd of the user's other tasks, with a copy of the
// tests' decoder in a folder the user reaches wherever the checkout lives; and the decoder's report.
class AsAUser {
 public:
  AsAUser() {
    fs::permissions(dir.path(), fs::perms::all);
    fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "tamlivo-decode-probe", probe);
    fs::permissions(probe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }

  // The refusal's reason, -1 when the child could not become the user.
  int read(const UserAttempt& attempt, const User& user, const UserNamespaces& namespaces) const {
    return inChild(attempt, user, namespaces, [&] {
      const std::optional<Crowd> others(attempt.crowded ? std::make_optional<Crowd>() : std::nullopt);
      return int(readPicture(attempt));
    });
  }

  // What work gives, in a child that became the user with the tests' decoder as its helper; -1
  // when it could not become the user.
  template <typename Work>
  int inChild(const UserAttempt& attempt, const User& user, const UserNamespaces& namespaces, Work work) const {
    int result[2];
    if (pipe(result) != 0) return -1;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      close(result[0]);
      int outcome = -1;
      if (become(attempt, user, namespaces)) {
        imageio::detail::DecoderLauncher::useHelperForTests(probe.string());
        outcome = work();
      }
      (void)!write(result[1], &outcome, sizeof outcome);
      _exit(0);
    }
    close(result[1]);
    int outcome = -1;
    if (::read(result[0], &outcome, sizeof outcome) != ssize_t(sizeof outcome)) outcome = -1;
    close(result[0]);
    waitpid(child, nullptr, 0);
    return outcome;
  }

  const fs::path& folder() const { return dir.path(); }

  std::string report() const {
    std::ifstream in(dir / confinement::kReport);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static bool become(const UserAttempt& attempt, const User& user, const UserNamespaces& namespaces) {
    if (user.kind == UserKind::Ordinary && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
         setresuid(kNobody, kNobody, kNobody) != 0)) {
      return false;
    }
    if (user.kind == UserKind::NamespaceRoot && !becomeANamespaceRoot(user.outside)) return false;
    // A program its user starts may be looked into by the user's other processes; changing user
    // took that from the test's child.
    if (prctl(PR_SET_DUMPABLE, 1) != 0) return false;
    rlimit stack{};
    if (attempt.unlimitedStack && getrlimit(RLIMIT_STACK, &stack) == 0) {
      stack.rlim_cur = stack.rlim_max;  // unlimited but where the test's own runner limits it
      if (setrlimit(RLIMIT_STACK, &stack) != 0) return false;
    }
    return !namespaces.refused || test::refuseUserNamespaces();
  }

  Reason readPicture(const UserAttempt& attempt) const {
    std::string name = attempt.name;
    if (attempt.number == Number::Count) name += "-" + std::to_string(attempt.count);
    if (attempt.number == Number::ProgramPid) name += "-" + std::to_string(getpid());
    const fs::path picture = dir / (name + ".png");
    fixtures::writeBytes(picture, noisePicture());
    const int report = open((dir / confinement::kReport).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (report < 0 || fchmod(report, 0666) != 0) return Reason::SystemError;
    close(report);
    const fixtures::TestLimits limits(attempt.limits);
    imageio::Image image;
    imageio::Refusal why;
    imageio::readImage(picture, image, &why);
    return why.reason;
  }

  test::TempDir dir;
  const fs::path probe = dir / "tamlivo-decode-probe";
};

// ThreadSanitizer runs a thread of its own in every forked child, and a process of more than one
// thread cannot enter a user namespace.
#if defined(__SANITIZE_THREAD__)
#define SKIP_A_NAMESPACE_ROOT_UNDER_THREAD_SANITIZER() GTEST_SKIP() << "the sanitizer's own thread runs in every child"
#else
#define SKIP_A_NAMESPACE_ROOT_UNDER_THREAD_SANITIZER() (void)0
#endif

// A test of a row for each user, of whom only root may become root.
template <typename... Columns>
class AsEachUser : public testing::TestWithParam<std::tuple<Columns...>> {
 protected:
  void SetUp() override {
    const UserKind kind = std::get<User>(this->GetParam()).kind;
    if (kind != UserKind::Ordinary && geteuid() != 0) GTEST_SKIP() << "only root runs as root";
    if (kind == UserKind::NamespaceRoot) SKIP_A_NAMESPACE_ROOT_UNDER_THREAD_SANITIZER();
  }
};

class DecoderOfAnyUser : public AsEachUser<UserAttempt, User, UserNamespaces> {};

TEST_P(DecoderOfAnyUser, AnAttemptIsRefused) {
  const auto& [attempt, user, namespaces] = GetParam();
  const AsAUser as;
  const int reason = as.read(attempt, user, namespaces);
  ASSERT_NE(reason, -1) << "the test's child could not become the user";
  std::cout << as.report();
  EXPECT_EQ(Reason(reason), Reason::Undecodable)
      << "DecoderFailed: something got through (the report above says what); None: the attempt was not made";
}

// The machine's root in a user namespace without nobody: no user to leave root for, and no task
// limit binds root, so no decoder runs at all.
TEST(DecoderOfTheMachinesRoot, RunsNoneWhereItCannotLeaveRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs as root";
  SKIP_A_NAMESPACE_ROOT_UNDER_THREAD_SANITIZER();
  const AsAUser as;
  const User machineRoot{"", UserKind::NamespaceRoot, 0};
  const int reason = as.read({confinement::kMakeThreads, Number::Count, 1000}, machineRoot, kUserNamespaces[0]);
  ASSERT_NE(reason, -1) << "the test's child could not become the user";
  EXPECT_EQ(Reason(reason), Reason::DecoderFailed);
  EXPECT_EQ(as.report(), "") << "the attempt was made";
}

// The decoder of this process's helper that catches SIGUSR1, waiting for it (kDecodeOnSignal); -1
// when none came to be. Its filter tells nothing here: without user namespaces, every process of
// the user's is filtered from its start.
pid_t decoderAwaitingItsSignal() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const pid_t helper : fixtures::childrenOf(getpid())) {
      for (const pid_t decoder : fixtures::childrenOf(helper)) {
        std::ifstream status(fs::path("/proc") / std::to_string(decoder) / "status");
        for (std::string line; std::getline(status, line);) {
          if (line.starts_with("SigCgt:") && std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGUSR1 - 1))) {
            return decoder;
          }
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// What went wrong beside a decoder that hung up from a vforked thread, a bit each.
enum VforkOutcome {
  kNoDecoderBeside = 1,
  kNotRefusedAsRunningOn = 2,
  kRefusedLate = 4,
  kHelperReplaced = 8,
  kPictureBesideNotOpened = 16,
};

// Whatever user runs the program, with user namespaces or without: a decoder whose thread waits
// for a vfork, where no stop reaches, is refused at once as one that ran on, and the decode
// beside it, held until then, opens its picture from the same helper.
class VforkBesideADecode : public AsEachUser<User, UserNamespaces> {};

TEST_P(VforkBesideADecode, IsRefusedAtOnceAndThePictureBesideItOpens) {
  const auto& [user, namespaces] = GetParam();
  const AsAUser as;
  const Bytes png = fixtures::encode(".png", cv::Mat(2, 3, CV_8UC3, cv::Scalar(1, 2, 3)));
  const fs::path beside = as.folder() / (std::string(confinement::kDecodeOnSignal) + ".png");
  const fs::path hungUp = as.folder() / (std::string(confinement::kHangUpFromAVforkThread) + ".png");
  const int outcome = as.inChild({confinement::kHangUpFromAVforkThread}, user, namespaces, [&] {
    fixtures::writeBytes(beside, png);
    fixtures::writeBytes(hungUp, png);
    const fixtures::TestLimits limits("wall=10000");  // ends the decode beside if it is never let go
    int width = 0;
    std::thread besideIt([&] {
      imageio::Image image;
      if (imageio::readImage(beside, image)) width = image.width;
    });
    const pid_t waiting = decoderAwaitingItsSignal();
    int wrong = waiting > 0 ? 0 : kNoDecoderBeside;
    const std::vector<pid_t> helpers = fixtures::childrenOf(getpid());
    const auto start = std::chrono::steady_clock::now();
    imageio::Image image;
    imageio::Refusal why;
    imageio::readImage(hungUp, image, &why);
    const auto took = std::chrono::steady_clock::now() - start;
    if (why.reason != Reason::DecoderFailed) wrong |= kNotRefusedAsRunningOn;
    if (took >= std::chrono::milliseconds(imageio::detail::DecoderLauncher::kAcceptMilliseconds / 2)) {
      wrong |= kRefusedLate;
    }
    if (waiting > 0) kill(waiting, SIGUSR1);
    besideIt.join();
    if (fixtures::childrenOf(getpid()) != helpers) wrong |= kHelperReplaced;
    if (width != 3) wrong |= kPictureBesideNotOpened;
    return wrong;
  });
  ASSERT_NE(outcome, -1) << "the test's child could not become the user";
  EXPECT_FALSE(outcome & kNoDecoderBeside) << "the decode beside never reached its decoder";
  EXPECT_FALSE(outcome & kNotRefusedAsRunningOn);
  EXPECT_FALSE(outcome & kRefusedLate) << "taken for a stalled helper";
  EXPECT_FALSE(outcome & kHelperReplaced);
  EXPECT_FALSE(outcome & kPictureBesideNotOpened);
}

INSTANTIATE_TEST_SUITE_P(EveryUser, VforkBesideADecode,
                         testing::Combine(testing::ValuesIn(kUsers), testing::ValuesIn(kUserNamespaces)),
                         [](const testing::TestParamInfo<std::tuple<User, UserNamespaces>>& info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(EveryUser, DecoderOfAnyUser,
                         testing::Combine(testing::ValuesIn(kUserAttempts), testing::ValuesIn(kUsers),
                                          testing::ValuesIn(kUserNamespaces)),
                         [](const testing::TestParamInfo<std::tuple<UserAttempt, User, UserNamespaces>>& info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name +
                                  std::get<2>(info.param).name;
                         });

}  // namespace
