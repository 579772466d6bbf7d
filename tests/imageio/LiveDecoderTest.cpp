// A live decoder looked at from outside while it waits, confined, before it parses its picture
// (the tests' decoder parks on a picture named "Park"): what /proc shows of its confinement, its
// descriptors and its limits, which are the defaults here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <opencv2/core.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ConfinementAttempts.h"
#include "DecoderLauncher.h"
#include "DecoderLimits.h"
#include "DecoderTestSupport.h"
#include "ImageDecoder.h"
#include "ImageFixtures.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using Reason = imageio::Refusal::Reason;

std::uint64_t physicalMemory() { return std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGESIZE)); }

// The lines of /proc/<pid>/status as key and value.
std::map<std::string, std::string> statusOf(const fs::path& process) {
  std::map<std::string, std::string> fields;
  std::ifstream status(process / "status");
  for (std::string line; std::getline(status, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    fields[line.substr(0, colon)] = value;
  }
  return fields;
}

struct Limit {
  std::string soft, hard;
};

// /proc/<pid>/limits by the limit's name ("Max cpu time").
std::map<std::string, Limit> limitsOf(pid_t pid) {
  std::map<std::string, Limit> limits;
  std::ifstream file(fs::path("/proc") / std::to_string(pid) / "limits");
  std::string line;
  std::getline(file, line);  // the heading
  while (std::getline(file, line)) {
    // Names take the first 26 columns; the values follow, apart.
    std::istringstream values(line.substr(std::min<std::size_t>(26, line.size())));
    Limit limit;
    values >> limit.soft >> limit.hard;
    std::string name = line.substr(0, 26);
    name.erase(name.find_last_not_of(' ') + 1);
    limits[name] = limit;
  }
  return limits;
}

// What each descriptor of a process is, by number.
std::map<int, std::string> descriptorsOf(pid_t pid) {
  std::map<int, std::string> descriptors;
  for (const auto& fd : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd")) {
    std::error_code gone;
    descriptors[std::stoi(fd.path().filename().string())] = fs::read_symlink(fd.path(), gone).string();
  }
  return descriptors;
}

template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds within = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (!condition() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return condition();
}

class LiveDecoder : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("TAMLIVO_DECODER_TEST_LIMITS");
    imageio::detail::DecoderLauncher::useHelperForTests(
        (fs::read_symlink("/proc/self/exe").parent_path() / "tamlivo-decode-probe").string());
    fixtures::writeBytes(dir / "Park.png", fixtures::encode(".png", cv::Mat(2, 3, CV_8UC3, cv::Scalar(1, 2, 3))));
  }

  void TearDown() override {
    for (const pid_t decoder : parked) kill(decoder, SIGKILL);
    for (std::thread& decode : decodes) decode.join();
    imageio::detail::DecoderLauncher::useHelperForTests({});
  }

  // A decode of the parking picture on a thread of its own, refused for the reason given where
  // one is: its decoder, once it is confined, or -1 when none came to be.
  pid_t park(std::optional<Reason> refused = Reason::DecoderKilled) {
    decodes.emplace_back([this, refused] {
      imageio::Image image;
      imageio::Refusal why;
      EXPECT_FALSE(imageio::readImage(dir / "Park.png", image, &why));
      if (refused) {
        EXPECT_EQ(why.reason, *refused);
      }
    });
    pid_t decoder = -1;
    const bool confined = awaitConfined(decoder);
    if (decoder > 0) parked.push_back(decoder);
    return confined ? decoder : -1;
  }

  // Whether the newest decoder of the helper's not parked yet was confined in time; decoder is
  // that decoder, -1 when none came to be.
  bool awaitConfined(pid_t& decoder) {
    const bool confined = waitFor([&] {
      for (const pid_t helper : fixtures::childrenOf(getpid())) {
        for (const pid_t child : fixtures::childrenOf(helper)) {
          if (std::count(parked.begin(), parked.end(), child)) continue;
          decoder = child;
          return statusOf(fs::path("/proc") / std::to_string(child))["Seccomp"] == "2";
        }
      }
      return false;
    });
    EXPECT_TRUE(confined) << "no decoder started, or its filter was never installed";
    return confined;
  }

  // The width of a picture read on a thread of its own, which must open.
  static std::future<int> widthOf(const fs::path& picture) {
    return std::async(std::launch::async, [picture] {
      imageio::Image image;
      imageio::Refusal why;
      EXPECT_TRUE(imageio::readImage(picture, image, &why)) << testing::PrintToString(why.reason);
      return image.width;
    });
  }

  void end(pid_t decoder) {
    kill(decoder, SIGKILL);
    EXPECT_TRUE(waitFor([&] { return !fs::exists(fs::path("/proc") / std::to_string(decoder)); }));
    std::erase(parked, decoder);
  }

  test::TempDir dir;
  std::vector<std::thread> decodes;
  std::vector<pid_t> parked;
};

TEST_F(LiveDecoder, EveryThreadIsFilteredWithoutNewPrivileges) {
  const pid_t decoder = park();
  ASSERT_GT(decoder, 0);
  const fs::path tasks = fs::path("/proc") / std::to_string(decoder) / "task";
  for (const auto& task : fs::directory_iterator(tasks)) {
    SCOPED_TRACE(task.path().string());
    auto status = statusOf(task.path());
    EXPECT_EQ(status["Seccomp"], "2");
    EXPECT_EQ(status["NoNewPrivs"], "1");
  }
}

// Capabilities, by the set's name in /proc/<pid>/status.
const char* const kCapabilitySets[] = {"CapInh", "CapPrm", "CapEff", "CapAmb"};

// Whatever user the program runs as, a decoder holds no capability (not even in a user namespace
// of its own); the decoder of a program run as root runs as nobody, in no group, and no process
// of nobody's may look into it (it is not dumpable: root owns its /proc files).
TEST_F(LiveDecoder, HoldsNoPrivilege) {
  const pid_t decoder = park();
  ASSERT_GT(decoder, 0);
  const fs::path process = fs::path("/proc") / std::to_string(decoder);
  for (const auto& task : fs::directory_iterator(process / "task")) {
    SCOPED_TRACE(task.path().string());
    auto status = statusOf(task.path());
    for (const char* set : kCapabilitySets) EXPECT_EQ(status[set], "0000000000000000") << set;
  }
  if (getuid() != 0) return;
  auto status = statusOf(process);
  EXPECT_EQ(status["Uid"], "65534\t65534\t65534\t65534");
  EXPECT_EQ(status["Gid"], "65534\t65534\t65534\t65534");
  EXPECT_EQ(status["Groups"].find_first_not_of(" \t"), std::string::npos) << status["Groups"];
  struct stat files {};
  // Owned by root where the process is not dumpable, by its user where it is.
  ASSERT_EQ(stat((process / "environ").c_str(), &files), 0);
  EXPECT_EQ(files.st_uid, 0u) << "dumpable";
}

// A decoder whose launcher was killed ends with it: none decodes on for a program that can no
// longer end it.
TEST_F(LiveDecoder, EndsWithItsLauncher) {
  // The program hands the picture to a new launcher, whose decoder parks until the wall limit.
  const fixtures::TestLimits limits("wall=10000");
  const pid_t decoder = park(std::nullopt);
  ASSERT_GT(decoder, 0);
  const fs::path process = fs::path("/proc") / std::to_string(decoder);
  const pid_t launcher = std::stoi(statusOf(process)["PPid"]);
  ASSERT_EQ(kill(launcher, SIGKILL), 0);
  // At once, not when it ends itself or the program gives the picture up.
  EXPECT_TRUE(waitFor(
      [&] {
        const std::string state = statusOf(process)["State"];
        return state.empty() || state.starts_with("Z");
      },
      std::chrono::seconds(5)))
      << "the decoder outlives its launcher";
}

TEST_F(LiveDecoder, RunsUnderTheDefaultLimits) {
  const pid_t decoder = park();
  ASSERT_GT(decoder, 0);
  const std::string memory = std::to_string(imageio::detail::defaultDecoderLimits(physicalMemory()).memoryBytes);
  auto limits = limitsOf(decoder);
  EXPECT_EQ(limits["Max cpu time"].soft, "20");
  EXPECT_EQ(limits["Max cpu time"].hard, "21");
  EXPECT_EQ(limits["Max data size"].soft, memory);
  EXPECT_EQ(limits["Max data size"].hard, memory);
  EXPECT_EQ(limits["Max file size"].soft, memory);
  EXPECT_EQ(limits["Max file size"].hard, memory);
  EXPECT_EQ(limits["Max core file size"].soft, "0");
  EXPECT_EQ(limits["Max core file size"].hard, "0");
  // Room for the data, the codecs' libraries and what they reserve, and no more than a few
  // hundred megabytes beside.
  const Limit space = limits["Max address space"];
  EXPECT_EQ(space.soft, space.hard);
  ASSERT_NE(space.soft, "unlimited");
  const std::uint64_t addressSpace = std::stoull(space.soft), data = std::stoull(memory);
  EXPECT_GT(addressSpace, data);
  EXPECT_LT(addressSpace, data + (std::uint64_t{1} << 30));
  // The main stack, which the data limit does not count, at most what desktops give.
  const Limit stack = limits["Max stack size"];
  EXPECT_EQ(stack.soft, stack.hard);
  ASSERT_NE(stack.soft, "unlimited");
  EXPECT_LE(std::stoull(stack.soft), std::uint64_t{8} << 20);
  // Its tasks: the codecs' two pools of a thread a processor beside the main thread, and a few.
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const Limit tasks = limits["Max processes"];
  EXPECT_EQ(tasks.soft, tasks.hard);
  ASSERT_NE(tasks.soft, "unlimited");
  EXPECT_GE(std::stoul(tasks.soft), 2ul * CPU_COUNT(&allowed) - 1);
  EXPECT_LE(std::stoul(tasks.soft), 2ul * CPU_COUNT(&allowed) + 7);
  // Counted apart from its user's other tasks: in a user namespace of its own.
  const fs::path process = fs::path("/proc") / std::to_string(decoder);
  EXPECT_NE(fs::read_symlink(process / "ns" / "user"), fs::read_symlink("/proc/self/ns/user"));
}

// Each decoder holds its picture's copy, the pixels' memfd and its job socket: nothing of the
// helper's (its control socket, its signal descriptor, the report sockets on which it tells how
// decoders ended) nor another decoder's job socket, below or above its own descriptors.
TEST_F(LiveDecoder, HoldsNoDescriptorButItsOwn) {
  const pid_t first = park(), second = park();
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  // The helper now holds the second's report socket above the descriptors the next decoder gets.
  end(first);
  const pid_t third = park();
  ASSERT_GT(third, 0);
  for (const pid_t decoder : {second, third}) {
    int sockets = 0, memfds = 0;
    for (const auto& [fd, what] : descriptorsOf(decoder)) {
      if (fd <= 2) continue;  // the standard three, whatever the program gave
      SCOPED_TRACE(std::to_string(fd) + ": " + what);
      const bool socket = what.starts_with("socket:"), memfd = what.starts_with("/memfd:");
      EXPECT_TRUE(socket || memfd);
      sockets += socket;
      memfds += memfd;
    }
    EXPECT_EQ(sockets, 1) << "its job socket alone";
    EXPECT_LE(memfds, 2) << "its picture's copy and its pixels";
  }
}

// A decoder that never answers is given up at the wall limit, not sooner nor later.
TEST_F(LiveDecoder, ThatNeverAnswersIsGivenUpAtTheWallLimit) {
  fixtures::writeBytes(dir / "warm.png", fixtures::encode(".png", cv::Mat(2, 3, CV_8UC3, cv::Scalar(1, 2, 3))));
  imageio::Image image;
  ASSERT_TRUE(imageio::readImage(dir / "warm.png", image)) << "the helper runs: its start is not timed";
  const fixtures::TestLimits lowered("wall=2000");
  imageio::Refusal why;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(imageio::readImage(dir / "Park.png", image, &why));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(why.reason, Reason::TimeLimit);
  EXPECT_GE(took, std::chrono::milliseconds(2000));
  EXPECT_LT(took, std::chrono::milliseconds(6000));
}

// A decoder that hangs up its job socket and runs on is ended by its launcher and refused at once,
// not taken for a stalled helper seconds later: the helper goes on, and so does the decode beside
// it, whose decoder decodes its picture once it is signalled, after the other was refused. So is
// one that cannot be stopped, its thread waiting for a vfork: the filter refuses that clone, and
// the launcher ends a decoder that made it before its filter all the same.
class HungUpDecoder : public LiveDecoder, public testing::WithParamInterface<const char*> {};

TEST_P(HungUpDecoder, IsRefusedAtOnceAndAlone) {
  const fixtures::TestLimits limits("wall=10000");  // ends a decode beside it that is never signalled
  const std::vector<std::uint8_t> png = fixtures::encode(".png", cv::Mat(2, 3, CV_8UC3, cv::Scalar(1, 2, 3)));
  const fs::path hungUp = dir / (std::string(GetParam()) + ".png");
  fixtures::writeBytes(dir / "DecodeOnSignal.png", png);
  fixtures::writeBytes(hungUp, png);
  auto beside = widthOf(dir / "DecodeOnSignal.png");
  pid_t waiting = -1;
  ASSERT_TRUE(awaitConfined(waiting));
  const std::vector<pid_t> helpers = fixtures::childrenOf(getpid());
  EXPECT_EQ(helpers.size(), 1u);

  const auto start = std::chrono::steady_clock::now();
  imageio::Image image;
  imageio::Refusal why;
  EXPECT_FALSE(imageio::readImage(hungUp, image, &why));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(why.reason, Reason::DecoderFailed);
  EXPECT_LT(took, std::chrono::milliseconds(imageio::detail::DecoderLauncher::kAcceptMilliseconds / 2));
  EXPECT_EQ(fixtures::childrenOf(getpid()), helpers) << "the helper was replaced";

  kill(waiting, SIGUSR1);
  EXPECT_EQ(beside.get(), 3);
  EXPECT_EQ(fixtures::childrenOf(getpid()), helpers) << "the helper was replaced";
}

INSTANTIATE_TEST_SUITE_P(Ways, HungUpDecoder,
                         testing::Values(confinement::kHangUpEarly, confinement::kHangUpFromAVforkThread,
                                         confinement::kHangUpFromAVforkUnconfined),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Whether the memory of a decoder's pixels, as this process holds it, is sealed against writing.
bool pixelsSealed() {
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code gone;
    if (!fs::read_symlink(fd.path(), gone).string().starts_with("/memfd:decoded")) continue;
    const int seals = fcntl(std::stoi(fd.path().filename().string()), F_GET_SEALS);
    if (seals >= 0 && (seals & F_SEAL_WRITE)) return true;
  }
  return false;
}

// A picture whose helper was killed under its decoder goes to another helper, with pixels of its
// own: the first decoder sealed its own against writing before it was killed.
TEST_F(LiveDecoder, ARetriedDecodeGetsPixelsOfItsOwn) {
  fixtures::writeBytes(dir / "SealAndPark.png", fixtures::encode(".png", cv::Mat(2, 3, CV_8UC3, cv::Scalar(1, 2, 3))));
  auto decode = widthOf(dir / "SealAndPark.png");
  pid_t decoder = -1;
  ASSERT_TRUE(awaitConfined(decoder));
  ASSERT_TRUE(waitFor(pixelsSealed)) << "the decoder never sealed its pixels";
  // The tests' decoder takes its orders from the picture's name as its descriptor shows it: the
  // next one decodes the picture.
  fs::rename(dir / "SealAndPark.png", dir / "plain.png");
  const std::vector<pid_t> helpers = fixtures::childrenOf(getpid());
  ASSERT_EQ(helpers.size(), 1u);
  ASSERT_EQ(kill(helpers[0], SIGKILL), 0);
  EXPECT_EQ(decode.get(), 3);
}

// The tests' words lower each limit, and raise none past its default.
TEST(DecoderLimits, TheTestsWordsLowerEachLimitAndRaiseNone) {
  const imageio::detail::DecoderLimits defaults = imageio::detail::defaultDecoderLimits(physicalMemory());
  {
    const fixtures::TestLimits raised("memory=999999999999999 cpu=100000 wall=100000000");
    const imageio::detail::DecoderLimits limits = imageio::detail::decoderLimits();
    EXPECT_EQ(limits.memoryBytes, defaults.memoryBytes);
    EXPECT_EQ(limits.cpuSeconds, 20u);
    EXPECT_EQ(limits.wallMilliseconds, 30000u);
    EXPECT_FALSE(limits.abort);
    EXPECT_FALSE(limits.withoutLandlock);
  }
  const fixtures::TestLimits lowered("memory=33554432 cpu=2 wall=2500 abort nolandlock");
  const imageio::detail::DecoderLimits limits = imageio::detail::decoderLimits();
  EXPECT_EQ(limits.memoryBytes, 33554432u);
  EXPECT_EQ(limits.cpuSeconds, 2u);
  EXPECT_EQ(limits.wallMilliseconds, 2500u);
  EXPECT_TRUE(limits.abort);
  EXPECT_TRUE(limits.withoutLandlock);
}

TEST(DecoderLimits, TheDefaultsAre2GiBOrAQuarterOfTheMemory20sOfCpuAnd30sInAll) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  struct Machine {
    std::uint64_t physical, memory;
  };
  for (const Machine machine : {Machine{64 * kGiB, 2 * kGiB}, Machine{8 * kGiB, 2 * kGiB}, Machine{6 * kGiB, 1536 << 20},
                                Machine{2 * kGiB, 512 << 20}, Machine{0, 2 * kGiB}}) {
    SCOPED_TRACE(machine.physical);
    const imageio::detail::DecoderLimits limits = imageio::detail::defaultDecoderLimits(machine.physical);
    EXPECT_EQ(limits.memoryBytes, machine.memory);
    EXPECT_EQ(limits.cpuSeconds, 20u);
    EXPECT_EQ(limits.wallMilliseconds, 30000u);
    EXPECT_FALSE(limits.abort);
    EXPECT_FALSE(limits.withoutLandlock);
  }
  unsetenv("TAMLIVO_DECODER_TEST_LIMITS");
  const imageio::detail::DecoderLimits here = imageio::detail::decoderLimits();
  EXPECT_EQ(here.memoryBytes, std::min(2 * kGiB, physicalMemory() / 4));
  EXPECT_EQ(here.cpuSeconds, 20u);
  EXPECT_EQ(here.wallMilliseconds, 30000u);
}

}  // namespace
