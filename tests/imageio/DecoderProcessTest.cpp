// Pictures decoded by the helper process: its limits end a decode that reaches them with the
// reason, a decoder that crashes is a refusal too, and each ends with nothing left behind: no
// process, no descriptor, no file. Limits are lowered through TAMLIVO_DECODER_TEST_LIMITS so that
// each case ends in seconds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <string>
#include <thread>
#include <vector>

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

// The helper ended by something else (the system's out-of-memory killer, say): the next picture
// starts another.
TEST_F(DecoderProcess, AHelperThatHasGoneIsStartedAgain) {
  const std::vector<pid_t> helpers = childrenOf(getpid());
  ASSERT_FALSE(helpers.empty());
  for (const pid_t helper : helpers) ::kill(helper, SIGKILL);
  imageio::Image image;
  EXPECT_TRUE(imageio::readImage(small, image));
  EXPECT_EQ(image.width, 5);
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
  // Seconds of decoding within the default memory limit.
  const fs::path path = dir / "slow.bmp";
  fixtures::writeBytes(path, fixtures::rle8BmpEndingAtOnce(16384, 16384));
  std::fflush(nullptr);
  const pid_t program = fork();
  if (program == 0) {
    imageio::Image image;
    imageio::readImage(path, image);
    _exit(0);
  }
  const auto waitFor = [](auto condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
  };
  std::vector<pid_t> helpers, decoders;
  ASSERT_TRUE(waitFor([&] {
    helpers = childrenOf(program);
    decoders = helpers.size() == 1 ? childrenOf(helpers[0]) : std::vector<pid_t>();
    return decoders.size() == 1;
  })) << "no decoder started";
  const pid_t decoder = decoders[0];
  ::kill(program, SIGKILL);
  ASSERT_EQ(waitpid(program, nullptr, 0), program);
  const auto gone = [](pid_t pid) {
    std::ifstream stat(fs::path("/proc") / std::to_string(pid) / "stat");
    std::string id, name, state;
    return !(stat >> id >> name >> state) || state == "Z";
  };
  EXPECT_TRUE(waitFor([&] { return gone(helpers[0]) && gone(decoder); }));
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
