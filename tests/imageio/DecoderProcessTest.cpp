// Pictures decoded by the helper process: its limits end a decode that reaches them with the
// reason, a decoder that crashes is a refusal too, and each ends with nothing left behind: no
// process, no descriptor, no file. The helper holds nothing of the program, is replaced when it
// goes or stops taking pictures, and is the one beside the program. Limits are lowered through
// TAMLIVO_DECODER_TEST_LIMITS so that each case ends in seconds.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <fstream>
#include <iterator>
#include <map>
#include <opencv2/core.hpp>
#include <string>
#include <thread>
#include <vector>

#include "DecoderLauncher.h"
#include "ImageDecoder.h"
#include "HostilePictures.h"
#include "DecoderTestSupport.h"
#include "ImageFixtures.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using Reason = imageio::Refusal::Reason;
using fixtures::childrenOf;
using fixtures::TestLimits;

int openDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& fd : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Decoders still running or not reaped: the children of this process's helper.
std::size_t decodersLeft() {
  std::size_t left = 0;
  for (const pid_t helper : childrenOf(getpid())) left += childrenOf(helper).size();
  return left;
}

// A process's state letter (R, S, T, Z...), or nothing when it has gone.
char stateOf(pid_t pid) {
  std::ifstream stat(fs::path("/proc") / std::to_string(pid) / "stat");
  std::string id, name;
  char state = 0;
  return stat >> id >> name >> state ? state : 0;
}

template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds within = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (!condition() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return condition();
}

// What a process holds open: its descriptors and where each leads.
std::map<int, std::string> descriptorsOf(pid_t pid) {
  std::map<int, std::string> open;
  for (const auto& fd : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd")) {
    std::error_code gone;
    open[std::stoi(fd.path().filename())] = fs::read_symlink(fd.path(), gone).string();
  }
  return open;
}

std::string wholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Seconds of decoding within the default memory limit.
void writeSlowPicture(const fs::path& path) { fixtures::writeBytes(path, fixtures::rle8BmpEndingAtOnce(16384, 16384)); }

// Gone, or ended and waiting to be reaped.
bool gone(pid_t pid) { return stateOf(pid) == 0 || stateOf(pid) == 'Z'; }

// The refusal of a picture read on a thread of its own, while the test acts on its decoder.
std::future<imageio::Refusal> refusalOf(const fs::path& picture) {
  return std::async(std::launch::async, [picture] {
    imageio::Image image;
    imageio::Refusal why;
    EXPECT_FALSE(imageio::readImage(picture, image, &why));
    return why;
  });
}

// How late a timeout of the launcher may come on a loaded machine: a timeout half as long again
// is too late.
constexpr std::chrono::milliseconds kLateness(2500);

class DecoderProcess : public testing::Test {
 protected:
  void SetUp() override {
    // Large enough that decoding it takes memory and time: 4000 x 3000 of noise.
    cv::Mat noise(3000, 4000, CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    fixtures::writeBytes(large, fixtures::encode(".png", noise));
    fixtures::writeBytes(small, fixtures::encode(".png", cv::Mat(3, 5, CV_8UC3, cv::Scalar(10, 20, 30))));
    imageio::Image warm;
    ASSERT_TRUE(imageio::readImage(small, warm)) << "the helper runs";
    descriptors = openDescriptors();
  }

  // What a decode of path under limits ends with, once it has left nothing behind.
  imageio::Refusal decodeUnder(const char* limits, const fs::path& path) {
    const TestLimits lowered(limits);
    imageio::Image image;
    imageio::Refusal why;
    EXPECT_FALSE(imageio::readImage(path, image, &why));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (decodersLeft() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(decodersLeft(), 0u) << "a decoder still runs or was not reaped";
    EXPECT_EQ(openDescriptors(), descriptors) << "the pixels' memory or a socket was left open";
    return why;
  }

  test::TempDir dir;
  const fs::path large = dir / "large.png", small = dir / "small.png";
  int descriptors = 0;
};

TEST_F(DecoderProcess, AMemoryLimitReachedIsTheRefusalWithTheLimit) {
  const imageio::Refusal why = decodeUnder("memory=33554432", large);
  EXPECT_EQ(why.reason, Reason::MemoryLimit);
  EXPECT_EQ(why.limit, 33554432u);
}

TEST_F(DecoderProcess, ADecodeThatOutlastsTheWallLimitIsEnded) {
  EXPECT_EQ(decodeUnder("wall=1", large).reason, Reason::TimeLimit);
}

TEST_F(DecoderProcess, ACrashingDecoderIsARefusal) {
  EXPECT_EQ(decodeUnder("abort", small).reason, Reason::DecoderFailed);
}

TEST_F(DecoderProcess, LimitsAboveTheDefaultsAreNotTaken) {
  const TestLimits raised("memory=999999999999999 cpu=100000 wall=100000000");
  imageio::Image image;
  EXPECT_TRUE(imageio::readImage(large, image));
  EXPECT_EQ(image.width, 4000);
}

// The helper ended by something else (the system's out-of-memory killer, say) earlier in the
// program's run: the next picture starts another, and the one that died is reaped.
TEST_F(DecoderProcess, AHelperThatDiedEarlierIsStartedAgain) {
  const std::vector<pid_t> helpers = childrenOf(getpid());
  ASSERT_EQ(helpers.size(), 1u);
  ::kill(helpers[0], SIGKILL);
  ASSERT_TRUE(waitFor([&] { return stateOf(helpers[0]) == 'Z'; }));
  imageio::Image image;
  EXPECT_TRUE(imageio::readImage(small, image));
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(stateOf(helpers[0]), 0) << "the helper that died was not reaped";
  const std::vector<pid_t> now = childrenOf(getpid());
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now[0], helpers[0]);
}

// A helper that takes no picture (stopped, here) is replaced after 5 s, not waited for up to the
// wall limit: the picture goes to the next one, and the stopped one is ended.
TEST_F(DecoderProcess, AHelperThatTakesNoPictureIsReplaced) {
  const TestLimits lowered("wall=20000");
  const std::vector<pid_t> helpers = childrenOf(getpid());
  ASSERT_EQ(helpers.size(), 1u);
  ASSERT_EQ(::kill(helpers[0], SIGSTOP), 0);
  const auto start = std::chrono::steady_clock::now();
  auto decode = std::async(std::launch::async, [&] {
    imageio::Image image;
    imageio::Refusal why;
    EXPECT_TRUE(imageio::readImage(small, image, &why)) << testing::PrintToString(why.reason);
    return image.width;
  });
  EXPECT_TRUE(waitFor([&] { return gone(helpers[0]); }));
  const auto replaced = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(decode.get(), 5);
  EXPECT_EQ(stateOf(helpers[0]), 0) << "the stopped helper still runs";
  EXPECT_GE(replaced, std::chrono::seconds(5));
  EXPECT_LT(replaced, std::chrono::seconds(5) + kLateness);
}

// A helper stopped once it took a picture tells nothing of its decoder's end (the decoder killed
// from outside, here): the picture is given up once the helper has had as long to tell it as it
// has to take a launch, not at the wall limit, and the helper is replaced.
TEST_F(DecoderProcess, AJobWhoseHelperToldNothingOfItsDecodersEndEndsAndTheHelperIsReplaced) {
  const fs::path slow = dir / "slow.bmp";
  writeSlowPicture(slow);
  const std::vector<pid_t> helpers = childrenOf(getpid());
  ASSERT_EQ(helpers.size(), 1u);
  auto decode = refusalOf(slow);
  // The helper says it took the launch once the decoder exists, then sleeps in its wait for more:
  // stopped before it said so, it would be replaced as one that takes no picture.
  std::vector<pid_t> decoders;
  ASSERT_TRUE(waitFor([&] {
    return (decoders = childrenOf(helpers[0])).size() == 1 && stateOf(helpers[0]) == 'S';
  })) << "no decoder started";
  ASSERT_EQ(::kill(helpers[0], SIGSTOP), 0);
  ASSERT_EQ(::kill(decoders[0], SIGKILL), 0);
  const auto killed = std::chrono::steady_clock::now();
  EXPECT_EQ(decode.get().reason, Reason::DecoderStalled);
  const auto took = std::chrono::steady_clock::now() - killed;
  EXPECT_GE(took, std::chrono::seconds(5));
  EXPECT_LT(took, std::chrono::seconds(5) + kLateness);
  EXPECT_EQ(stateOf(helpers[0]), 0) << "the stopped helper still runs";
  imageio::Image image;
  EXPECT_TRUE(imageio::readImage(small, image));
  EXPECT_EQ(image.width, 5);
}

// A decoder killed from outside (the system's out-of-memory killer, a user) did not find the
// file damaged: the refusal says what happened. Its own crash still does (ACrashingDecoderIsARefusal).
TEST_F(DecoderProcess, ADecoderEndedFromOutsideIsNotCalledDamaged) {
  const fs::path slow = dir / "slow.bmp";
  writeSlowPicture(slow);
  for (const int signal : {SIGTERM, SIGKILL, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    auto decode = refusalOf(slow);
    std::vector<pid_t> decoders;
    ASSERT_TRUE(waitFor([&] {
      const std::vector<pid_t> helpers = childrenOf(getpid());
      decoders = helpers.size() == 1 ? childrenOf(helpers[0]) : std::vector<pid_t>();
      return decoders.size() == 1;
    })) << "no decoder started";
    ::kill(decoders[0], signal);
    EXPECT_EQ(decode.get().reason, Reason::DecoderKilled);
  }
}

// The program gives up on a picture at the wall limit: its decoder goes at once, not at its own
// limits.
TEST_F(DecoderProcess, AGivenUpDecoderIsGoneWithinASecond) {
  const fs::path slow = dir / "slow.bmp";
  writeSlowPicture(slow);
  const TestLimits lowered("wall=300");
  imageio::Image image;
  imageio::Refusal why;
  ASSERT_FALSE(imageio::readImage(slow, image, &why));
  ASSERT_EQ(why.reason, Reason::TimeLimit);
  EXPECT_TRUE(waitFor([] { return decodersLeft() == 0; }, std::chrono::seconds(1)));
}

// The helper holds nothing of the program but its control socket (descriptors 0 to 2 lead to
// /dev/null, no argument, no environment: not even the program's pid), and none of the pictures
// it has launched once they are done, however they ended.
TEST_F(DecoderProcess, TheHelperHoldsNothingOfTheProgramNorOfDoneDecodes) {
  const std::vector<pid_t> helpers = childrenOf(getpid());
  ASSERT_EQ(helpers.size(), 1u);
  const pid_t helper = helpers[0];
  const fs::path process = fs::path("/proc") / std::to_string(helper);
  const std::map<int, std::string> before = descriptorsOf(helper);
  for (int fd = 0; fd < 3; ++fd) EXPECT_EQ(before.at(fd), "/dev/null") << fd;
  EXPECT_EQ(wholeFile(process / "environ"), "");
  const std::string command = wholeFile(process / "cmdline");
  EXPECT_EQ(command, fs::read_symlink(process / "exe").string() + '\0') << "arguments given";

  // Its header is sound, its data not: the decoder fails on it.
  const fs::path damaged = dir / "damaged.png";
  cv::Mat noise(64, 64, CV_8UC3);
  cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
  std::vector<std::uint8_t> bytes = fixtures::encode(".png", noise);
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] ^= 0x5A;
  fixtures::writeBytes(damaged, bytes);
  imageio::Image image;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(imageio::readImage(small, image));
    EXPECT_FALSE(imageio::readImage(damaged, image));
  }
  decodeUnder("wall=1", large);
  decodeUnder("abort", small);
  ASSERT_TRUE(waitFor([] { return decodersLeft() == 0; }));
  EXPECT_EQ(childrenOf(getpid()), std::vector<pid_t>{helper}) << "the helper was replaced";
  EXPECT_EQ(descriptorsOf(helper).size(), before.size());
}

// Each class of tiny file whose header honestly declares a huge picture: the codecs would spend
// minutes and gigabytes on it in the program (in-process, up to 150 s and 11 GB); the decoder
// ends at its limits, lowered here to 128 MiB and 2 s of CPU, and says which.
TEST_F(DecoderProcess, HostilePicturesEndAtTheLimitsWithTheReason) {
  for (const fixtures::HostilePicture& hostile : fixtures::hostilePictures()) {
    if (hostile.refusedByHeader) continue;
    SCOPED_TRACE(hostile.fileName);
    const fs::path path = dir / hostile.fileName;
    fixtures::writeBytes(path, hostile.bytes());
    const Reason reason = decodeUnder("memory=134217728 cpu=2 wall=10000", path).reason;
    EXPECT_TRUE(reason == Reason::MemoryLimit || reason == Reason::TimeLimit) << int(reason);
  }
}

// The program ending (here killed) ends the helper and the decoder it was waiting for.
TEST_F(DecoderProcess, TheDecoderDiesWithTheProgram) {
  const fs::path path = dir / "slow.bmp";
  writeSlowPicture(path);
  std::fflush(nullptr);
  const pid_t program = fork();
  if (program == 0) {
    imageio::Image image;
    imageio::readImage(path, image);
    _exit(0);
  }
  std::vector<pid_t> helpers, decoders;
  ASSERT_TRUE(waitFor([&] {
    helpers = childrenOf(program);
    decoders = helpers.size() == 1 ? childrenOf(helpers[0]) : std::vector<pid_t>();
    return decoders.size() == 1;
  })) << "no decoder started";
  const pid_t decoder = decoders[0];
  ::kill(program, SIGKILL);
  ASSERT_EQ(waitpid(program, nullptr, 0), program);
  EXPECT_TRUE(waitFor([&] { return gone(helpers[0]) && gone(decoder); }));
}

// No library reads an outside picture in a program: camera raw data is identified by the decoder,
// which alone loads the raw library, and judged here by the size it answers.
TEST(CameraRaw, IsIdentifiedByTheDecoderAlone) {
  test::TempDir dir;
  const fs::path turned = dir / "turned.arw", png = dir / "png.raw";
  fixtures::writeLinearDng(turned, cv::Mat(48, 64, CV_16UC3, cv::Scalar::all(13107)), 6);
  fixtures::writeBytes(png, fixtures::encode(".png", cv::Mat(3, 5, CV_8UC3, cv::Scalar(10, 20, 30))));
  struct Case {
    fs::path path;
    int width, height;
  };
  for (const Case& c : {Case{turned, 48, 64}, Case{png, 5, 3}}) {
    SCOPED_TRACE(c.path.filename());
    int width = 0, height = 0;
    ASSERT_TRUE(imageio::readHeaderSize(c.path, width, height));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    imageio::Image image;
    ASSERT_TRUE(imageio::readImage(c.path, image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
  }
  const std::string maps = wholeFile("/proc/self/maps");
  EXPECT_EQ(maps.find("libraw"), std::string::npos) << "the raw library is loaded in the program";
}

// Started when the program's window shows, before any picture: the first picture goes to it.
TEST(DecoderStart, TheHelperStartedInTheBackgroundTakesTheFirstPicture) {
  test::TempDir dir;
  const fs::path small = dir / "small.png";
  fixtures::writeBytes(small, fixtures::encode(".png", cv::Mat(3, 5, CV_8UC3, cv::Scalar(10, 20, 30))));
  imageio::detail::DecoderLauncher::useHelperForTests({});  // no helper runs
  ASSERT_TRUE(childrenOf(getpid()).empty());
  imageio::startDecoderHelper();
  std::vector<pid_t> helpers;
  ASSERT_TRUE(waitFor([&] { return (helpers = childrenOf(getpid())).size() == 1; }));
  imageio::Image image;
  ASSERT_TRUE(imageio::readImage(small, image));
  EXPECT_EQ(childrenOf(getpid()), helpers);
  imageio::startDecoderHelper();  // one runs: no other
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(childrenOf(getpid()), helpers);
}

// A helper that never says it is ready (stuck in its start) is waited for as long as a start may
// take on a busy machine, 15 s, and then replaced. Timed in a program of its own, which is ended
// once the first helper is: the second would be waited for as long.
TEST(DecoderStart, AHelperThatNeverStartsIsReplacedAfter15s) {
  test::TempDir dir;
  const fs::path small = dir / "small.png";
  fixtures::writeBytes(small, fixtures::encode(".png", cv::Mat(3, 5, CV_8UC3, cv::Scalar(10, 20, 30))));
  imageio::detail::DecoderLauncher::useHelperForTests(
      (fs::read_symlink("/proc/self/exe").parent_path() / "tamlivo-silent-decoder").string());
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t program = fork();
  if (program == 0) {
    imageio::Image image;
    imageio::readImage(small, image);
    _exit(0);
  }
  imageio::detail::DecoderLauncher::useHelperForTests({});
  std::vector<pid_t> helpers;
  EXPECT_TRUE(waitFor([&] { return (helpers = childrenOf(program)).size() == 1; })) << "no helper started";
  const bool replaced = !helpers.empty() && waitFor([&] { return gone(helpers[0]); }, std::chrono::seconds(40));
  const auto took = std::chrono::steady_clock::now() - start;
  ::kill(program, SIGKILL);
  ASSERT_EQ(waitpid(program, nullptr, 0), program);
  ASSERT_TRUE(replaced);
  EXPECT_GE(took, std::chrono::seconds(15));
  EXPECT_LT(took, std::chrono::seconds(15) + kLateness);
}

// What a program copied elsewhere prints of one picture (DecodeProbe.cpp): reason, errno, size.
std::string probe(const fs::path& program, const fs::path& picture) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string path = program.string(), argument = picture.string();
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string printed;
  char buffer[256];
  for (ssize_t n; failed == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, std::size_t(n));
  close(out[0]);
  if (failed == 0) waitpid(pid, nullptr, 0);
  return printed;
}

// An installed program runs the helper installed beside it, and no other: not the build's.
TEST(DecoderStart, AProgramRunsOnlyTheHelperBesideIt) {
  test::TempDir dir;
  const fs::path built = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path picture = dir / "small.png";
  fixtures::writeBytes(picture, fixtures::encode(".png", cv::Mat(3, 5, CV_8UC3, cv::Scalar(10, 20, 30))));
  fs::create_directories(dir / "alone");
  fs::create_directories(dir / "installed");
  fs::copy_file(built / "tamlivo-read-probe", dir / "alone" / "probe");
  fs::copy_file(built / "tamlivo-read-probe", dir / "installed" / "probe");
  fs::copy_file(built / "tamlivo-decode", dir / "installed" / "tamlivo-decode");
  EXPECT_EQ(probe(built / "tamlivo-read-probe", picture), "0 0 5 3\n");
  EXPECT_EQ(probe(dir / "installed" / "probe", picture), "0 0 5 3\n");
  const int noDecoder = int(imageio::Refusal::Reason::NoDecoder);
  EXPECT_EQ(probe(dir / "alone" / "probe", picture), std::to_string(noDecoder) + " " + std::to_string(ENOENT) + " 0 0\n");
}

// Thin pictures keep a row or column when scaled to fit.
TEST(DecoderFit, APictureTooThinToScaleKeepsOnePixel) {
  test::TempDir dir;
  struct Case {
    int width, height, fittedWidth, fittedHeight;
  };
  for (const Case c : {Case{1, 1500, 1, 1472}, Case{1473, 1, 1472, 1}, Case{3000, 2, 1472, 1},
                       Case{3000, 2000, 1472, 981}, Case{1472, 1000, 1472, 1000}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const fs::path path = dir / "thin.png";
    fixtures::writeBytes(path, fixtures::encode(".png", cv::Mat(c.height, c.width, CV_8UC3, cv::Scalar(40, 80, 120))));
    imageio::Image image;
    bool scaled = false;
    ASSERT_TRUE(imageio::readFittedImage(path, 1472, image, scaled));
    EXPECT_EQ(image.width, c.fittedWidth);
    EXPECT_EQ(image.height, c.fittedHeight);
    EXPECT_EQ(scaled, c.fittedWidth != c.width || c.fittedHeight != c.height);
    ASSERT_EQ(image.rgba.size(), std::size_t(image.width) * image.height * 4);
    EXPECT_EQ(image.rgba[0], 120);
    EXPECT_EQ(image.rgba[3], 255);
  }
}

}  // namespace
