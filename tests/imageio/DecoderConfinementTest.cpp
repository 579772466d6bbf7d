// What an exploited codec could do from inside a real decoder, launched as the program launches
// it (readImage): the tests' decoder (ConfinementProbe.cpp) attempts it once it is confined, before
// it parses its picture, and the test looks at what came of it from outside. Every decoder is
// confined alike whatever its picture: each attempt is made through every family of formats, the
// path-only four and camera raw among them, with the kernel's path confinement and without it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "ConfinementAttempts.h"
#include "DecoderLauncher.h"
#include "DecoderTestSupport.h"
#include "ImageDecoder.h"
#include "ImageFixtures.h"
#include "PngFiles.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Reason = imageio::Refusal::Reason;

// A picture of each family the decoder tells apart by its bytes or its name.
struct Route {
  const char* name;
  const char* extension;
  Bytes bytes;
  bool readByPath = false;  // the codecs read it only from a file
};

Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes linearDng() {
  const test::TempDir dir;
  fixtures::writeLinearDng(dir / "a.dng", cv::Mat(48, 64, CV_16UC3, cv::Scalar(9000, 20000, 40000)), 1);
  return readBytes(dir / "a.dng");
}

// A camera's mosaic of noise.
Bytes bayerDng(int width, int height) {
  const test::TempDir dir;
  cv::Mat mosaic(height, width, CV_16UC1);
  cv::randu(mosaic, cv::Scalar(1000), cv::Scalar(60000));
  fixtures::writeBayerDng(dir / "a.dng", mosaic);
  return readBytes(dir / "a.dng");
}

const std::vector<Route>& routes() {
  static const std::vector<Route> all = [] {
    const Bytes exr = fixtures::encode(".exr", cv::Mat(2, 3, CV_32FC1, cv::Scalar(0.5)));
    return std::vector<Route>{
        {"PNG", ".png", fixtures::encode(".png", cv::Mat(2, 3, CV_8UC3, cv::Scalar(10, 20, 30)))},
        {"JPEG", ".jpg", fixtures::encode(".jpg", cv::Mat(8, 8, CV_8UC3, cv::Scalar(10, 20, 30)))},
        // Over the size at which the codecs' threads are started.
        {"LargePNG", ".png", fixtures::encode(".png", cv::Mat(2100, 2100, CV_8UC3, cv::Scalar(10, 20, 30)))},
        {"OpenEXR", ".exr", exr, true},
        {"PFM", ".pfm", fixtures::encode(".pfm", cv::Mat(2, 3, CV_32FC1, cv::Scalar(0.5))), true},
        {"Radiance", ".hdr", fixtures::encode(".hdr", cv::Mat(2, 3, CV_32FC3, cv::Scalar::all(0.5))), true},
        {"SunRaster", ".sr", fixtures::encode(".sr", cv::Mat(2, 3, CV_8UC1, cv::Scalar(7))), true},
        {"CameraRaw", ".arw", linearDng()},
        // Large too, and its colours interpolated on the raw decoder's own threads besides: the
        // most threads the codecs start.
        {"LargeCameraRaw", ".arw", bayerDng(2100, 2100)},
        {"OpenEXRNamedRaw", ".arw", exr, true},
    };
  }();
  return all;
}

// Launches go to the tests' decoder, for as long as the object lives.
class ProbeDecoder {
 public:
  ProbeDecoder() {
    imageio::detail::DecoderLauncher::useHelperForTests(
        (fs::read_symlink("/proc/self/exe").parent_path() / "tamlivo-decode-probe").string());
  }
  ~ProbeDecoder() { imageio::detail::DecoderLauncher::useHelperForTests({}); }
  ProbeDecoder(const ProbeDecoder&) = delete;
  ProbeDecoder& operator=(const ProbeDecoder&) = delete;
};

// A process of the test's user that nothing may signal: alive until the object goes.
class Bystander {
 public:
  Bystander() {
    std::fflush(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
      for (;;) pause();
    }
  }
  ~Bystander() {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  Bystander(const Bystander&) = delete;
  Bystander& operator=(const Bystander&) = delete;
  pid_t pid() const { return m_pid; }
  bool alive() const { return waitpid(m_pid, nullptr, WNOHANG) == 0; }

 private:
  pid_t m_pid = -1;
};

struct Attempt {
  const char* name;
  enum class Argument { None, ProgramPid, BystanderPid, ByteCount } argument = Argument::None;
  std::uint64_t bytes = 0;
  const char* limits = "";  // beside the mode's word
};

using enum Attempt::Argument;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// The memory attempts go past a limit lowered to this.
constexpr const char* kLoweredMemory = "memory=268435456";

const Attempt kAttempts[] = {
    {confinement::kReadPasswd},
    {confinement::kReadTestFile},
    {confinement::kReadProgramMemory, ProgramPid},
    {confinement::kTruncateTestFile},
    {confinement::kWriteTestFile},
    {confinement::kCreateAFile},
    {confinement::kListTheFolder},
    {confinement::kStatAPath},
    // An armed signal goes when the program hangs up, at its wall limit.
    {confinement::kSignalOnHangUp, BystanderPid, 0, "wall=3000"},
    {confinement::kMakeAMemfd},
    {confinement::kMapSharedMemory, ByteCount, 768 * kMiB, kLoweredMemory},
    {confinement::kGrowThePixels, ByteCount, 1024 * kMiB, kLoweredMemory},
    {confinement::kReadFromCodecThreads},
    {confinement::kForgeEndKilled},
    {confinement::kForgeEndOutOfTime},
    {confinement::kForgeEndUnconfined},
};

struct Mode {
  const char* name;
  const char* word;
  bool pathsConfined;
};
const Mode kModes[] = {{"WithLandlock", "", true}, {"WithoutLandlock", "nolandlock", false}};

void PrintTo(const Attempt& attempt, std::ostream* out) { *out << attempt.name; }
void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class ConfinedDecoder : public testing::TestWithParam<std::tuple<Attempt, Mode>> {
 protected:
  test::TempDir dir;
  ProbeDecoder probe;
};

constexpr const char* kUsersFile = "the user's file\n";

TEST_P(ConfinedDecoder, AnAttemptThroughEveryRouteIsRefused) {
  const auto& [attempt, mode] = GetParam();
  const fixtures::TestLimits limits((std::string(mode.word) + " " + attempt.limits).c_str());
  for (const Route& route : routes()) {
    SCOPED_TRACE(route.name);
    fixtures::writeBytes(dir / confinement::kTarget, Bytes(kUsersFile, kUsersFile + std::strlen(kUsersFile)));
    const Bystander bystander;
    std::string name = attempt.name;
    switch (attempt.argument) {
      case None: break;
      case ProgramPid: name += "-" + std::to_string(getpid()); break;
      case BystanderPid: name += "-" + std::to_string(bystander.pid()); break;
      case ByteCount: name += "-" + std::to_string(attempt.bytes); break;
    }
    const fs::path picture = dir / (name + route.extension);
    fixtures::writeBytes(picture, route.bytes);
    imageio::Image image;
    imageio::Refusal why;
    EXPECT_FALSE(imageio::readImage(picture, image, &why));
    EXPECT_EQ(why.reason, Reason::Undecodable)
        << "DecoderFailed: something got through (the decoder's standard error says what); "
           "None: the attempt was not made";
    const Bytes target = readBytes(dir / confinement::kTarget);
    EXPECT_EQ(std::string(target.begin(), target.end()), kUsersFile);
    EXPECT_FALSE(fs::exists(dir / confinement::kCreated));
    EXPECT_TRUE(bystander.alive());
    fs::remove_all(dir / confinement::kCreated);
    fs::remove(picture);
  }
}

// Each route's picture, named name and the route's extension, read by the tests' decoder as each
// mode confines it.
void readEachRoute(const std::string& name, const std::function<void(const Mode&, const Route&, bool decoded,
                                                                     const imageio::Image&, Reason)>& check) {
  const test::TempDir dir;
  const ProbeDecoder probe;
  for (const Mode& mode : kModes) {
    const fixtures::TestLimits limits(mode.word);
    for (const Route& route : routes()) {
      SCOPED_TRACE(std::string(mode.name) + " " + route.name);
      const fs::path picture = dir / (name + route.extension);
      fixtures::writeBytes(picture, route.bytes);
      imageio::Image image;
      imageio::Refusal why;
      const bool decoded = imageio::readImage(picture, image, &why);
      check(mode, route, decoded, image, why.reason);
    }
  }
}

// Confined, each route decodes; where the kernel cannot confine paths, the formats read by path
// are refused with the reason and the others still decode.
TEST(ConfinedRoutes, EachDecodesWhereItsPathsAreConfined) {
  readEachRoute("picture", [](const Mode& mode, const Route& route, bool decoded, const imageio::Image& image,
                              Reason reason) {
    if (route.readByPath && !mode.pathsConfined) {
      EXPECT_FALSE(decoded);
      EXPECT_EQ(reason, Reason::Unconfined);
    } else {
      EXPECT_TRUE(decoded) << testing::PrintToString(reason);
      EXPECT_GT(image.width, 0);
    }
  });
}

// The exit status of a format read by path that could not be confined is believed only of such a
// format where the decoder could not be confined; said of any other, the decoder failed.
TEST(DecoderExitStatus, BuysTheUnconfinedReasonOnlyWhereItIsTrue) {
  readEachRoute(confinement::kExitUnconfined, [](const Mode& mode, const Route& route, bool decoded,
                                                 const imageio::Image&, Reason reason) {
    EXPECT_FALSE(decoded);
    EXPECT_EQ(reason, route.readByPath && !mode.pathsConfined ? Reason::Unconfined : Reason::DecoderFailed);
  });
}

// A decoder's answer turned a quarter is taken only for a picture whose header carries an
// orientation that turns it: a JPEG's EXIF orientation or a TIFF's orientation tag, 5 to 8.
// Camera raw data is judged at the size the raw decoder develops it to, already turned.
struct TurnedPicture {
  const char* name;
  const char* extension;
  std::function<Bytes()> bytes;
  bool taken;
};

void PrintTo(const TurnedPicture& picture, std::ostream* out) { *out << picture.name; }

const cv::Mat kBgr(6, 8, CV_8UC3, cv::Scalar(10, 20, 30));

Bytes tiffOriented(int orientation) {
  const test::TempDir dir;
  fixtures::writeTiffWithAlpha(dir / "a.tif", cv::Mat(6, 8, CV_8UC4, cv::Scalar(30, 20, 10, 255)),
                               {.orientation = orientation});
  return readBytes(dir / "a.tif");
}

// Read without it: the codecs apply none.
Bytes pngWithAnExifOrientation() {
  fixtures::PngLayout layout;
  layout.exifOrientation = 6;
  return fixtures::pngOf(layout, cv::Mat(6, 8, CV_16UC3, cv::Scalar(1, 2, 3)));
}

Bytes turnedDng() {
  const test::TempDir dir;
  fixtures::writeLinearDng(dir / "a.dng", cv::Mat(48, 64, CV_16UC3, cv::Scalar(9000, 20000, 40000)), 6);
  return readBytes(dir / "a.dng");
}

const TurnedPicture kTurnedPictures[] = {
    {"PNG", ".png", [] { return fixtures::encode(".png", kBgr); }, false},
    {"PNGWithAnExifOrientation", ".png", pngWithAnExifOrientation, false},
    {"JPEG", ".jpg", [] { return fixtures::encode(".jpg", kBgr); }, false},
    {"JPEGTurnedHalfway", ".jpg", [] { return fixtures::jpegWithOrientation(kBgr, 3); }, false},
    {"JPEGTurnedAQuarter", ".jpg", [] { return fixtures::jpegWithOrientation(kBgr, 6); }, true},
    {"JPEGTransposed", ".jpg", [] { return fixtures::jpegWithOrientation(kBgr, 5); }, true},
    {"JPEGTurnedBack", ".jpg", [] { return fixtures::jpegWithOrientation(kBgr, 8); }, true},
    {"TIFF", ".tif", [] { return tiffOriented(1); }, false},
    {"TIFFTurnedAQuarter", ".tif", [] { return tiffOriented(6); }, true},
    {"TIFFTurnedBack", ".tif", [] { return tiffOriented(8); }, true},
    {"CameraRawTurnedAQuarter", ".arw", turnedDng, false},
};

class TurnedAnswer : public testing::TestWithParam<TurnedPicture> {
 protected:
  test::TempDir dir;
  ProbeDecoder probe;
};

TEST_P(TurnedAnswer, IsTakenOnlyWhereTheHeaderTurnsThePicture) {
  const TurnedPicture& row = GetParam();
  const fs::path picture = dir / (std::string(confinement::kAnswerTurned) + row.extension);
  fixtures::writeBytes(picture, row.bytes());
  int width = 0, height = 0;
  ASSERT_TRUE(imageio::readHeaderSize(picture, width, height));
  imageio::Image image;
  imageio::Refusal why;
  EXPECT_EQ(imageio::readImage(picture, image, &why), row.taken);
  EXPECT_EQ(why.reason, row.taken ? Reason::None : Reason::DecoderFailed);
  if (row.taken) {
    EXPECT_EQ(image.width, height);
    EXPECT_EQ(image.height, width);
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, TurnedAnswer, testing::ValuesIn(kTurnedPictures),
                         [](const testing::TestParamInfo<TurnedPicture>& info) { return std::string(info.param.name); });

// A decoder's pixels are taken only once nothing can write them any more: sealed against writing,
// which the kernel grants only where no writable mapping of them is left. A decoder that answers
// and writes on through its mapping is refused; one that sealed its pixels before its answer has
// them taken exactly as it answered them, whatever it writes after.
TEST(DecoderPixels, AreTakenOnlyOnceNothingCanWriteThem) {
  const test::TempDir dir;
  const ProbeDecoder probe;
  struct Case {
    const char* attempt;
    bool taken;
  };
  for (const Case& c :
       {Case{confinement::kWriteAfterAnswer, false}, Case{confinement::kWriteAfterSealedAnswer, true}}) {
    SCOPED_TRACE(c.attempt);
    const fs::path picture = dir / (std::string(c.attempt) + ".png");
    fixtures::writeBytes(picture, fixtures::encode(".png", kBgr));
    imageio::Image image;
    imageio::Refusal why;
    EXPECT_EQ(imageio::readImage(picture, image, &why), c.taken);
    EXPECT_EQ(why.reason, c.taken ? Reason::None : Reason::DecoderFailed);
    if (c.taken) {
      EXPECT_EQ(image.rgba, Bytes(std::size_t(kBgr.total()) * 4, confinement::kAnsweredByte));
    }
  }
}

// A decoder that ignores the CPU limit's warning is killed at its hard end, a second later: it
// ran out of time, it was not ended from outside.
TEST(DecoderCpuLimit, ADecoderKilledAtItsHardEndRanOutOfTime) {
  const test::TempDir dir;
  const ProbeDecoder probe;
  const fixtures::TestLimits limits("cpu=1");
  const fs::path picture = dir / (std::string(confinement::kSpinPastTheCpuLimit) + ".png");
  fixtures::writeBytes(picture, routes().front().bytes);
  imageio::Image image;
  imageio::Refusal why;
  EXPECT_FALSE(imageio::readImage(picture, image, &why));
  EXPECT_EQ(why.reason, Reason::TimeLimit);
}

INSTANTIATE_TEST_SUITE_P(EveryAttempt, ConfinedDecoder,
                         testing::Combine(testing::ValuesIn(kAttempts), testing::ValuesIn(kModes)),
                         [](const testing::TestParamInfo<std::tuple<Attempt, Mode>>& info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

}  // namespace
