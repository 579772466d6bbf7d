// A JPEG whose data lacks only its end-of-image marker, as encoders and transfers leave it, with
// or without zero bytes or another file's bytes after it, decodes through the decoder to the
// pixels libjpeg gives the whole file. One whose data runs out inside a scan is refused as cut
// short, whatever follows it, and so is one libjpeg reads to its end but warns is damaged.
// The pictures are libjpeg's own encoder's (cjpeg), the pixels its decoder's (djpeg).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "ImageDecoder.h"
#include "ImageFixtures.h"
#include "InProcessDecoder.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kEndOfImage = {0xFF, 0xD9};
const Bytes kStartOfScan = {0xFF, 0xDA};

// The pictures the encoder reads, written once: a photo (gradients under fixed noise, at a size
// that leaves blocks part empty), a thumbnail of it, two plain ones and a plain block.
const std::filesystem::path& pictures() {
  static const test::TempDir folder;
  static const bool written = [] {
    cv::Mat photo(45, 61, CV_8UC3);
    cv::RNG(7).fill(photo, cv::RNG::UNIFORM, 0, 64);
    for (int y = 0; y < photo.rows; ++y)
      for (int x = 0; x < photo.cols; ++x)
        photo.at<cv::Vec3b>(y, x) += cv::Vec3b(std::uint8_t(4 * x), std::uint8_t(5 * y), 90);
    cv::Mat thumbnail;
    cv::resize(photo, thumbnail, cv::Size(16, 12), 0, 0, cv::INTER_AREA);
    fixtures::writeBytes(folder / "photo.ppm", fixtures::encode(".ppm", photo));
    fixtures::writeBytes(folder / "thumbnail.ppm", fixtures::encode(".ppm", thumbnail));
    const auto plain = [&](cv::Scalar bgr) { return fixtures::encode(".ppm", cv::Mat(photo.size(), CV_8UC3, bgr)); };
    fixtures::writeBytes(folder / "red.ppm", plain({0, 0, 255}));
    fixtures::writeBytes(folder / "white.ppm", plain({255, 255, 255}));
    fixtures::writeBytes(folder / "block.ppm", fixtures::encode(".ppm", cv::Mat(8, 8, CV_8UC3, {90, 120, 150})));
    return true;
  }();
  (void)written;
  return folder.path();
}

Bytes made(const std::string& command) {
  Bytes bytes = fixtures::madeBy(pictures(), command);
  if (bytes.empty()) ADD_FAILURE() << "nothing written: " << command;
  return bytes;
}

Bytes cjpeg(const std::string& options, const std::string& picture = "photo.ppm") {
  return made("cjpeg " + options + " " + picture + " > out");
}

// What libjpeg's decoder gives the whole file, as RGBA.
cv::Mat libjpegPixels(const Bytes& jpeg) {
  fixtures::writeBytes(pictures() / "whole.jpg", jpeg);
  const Bytes pnm = made("djpeg -pnm whole.jpg > out");
  const cv::Mat decoded = cv::imdecode(pnm, cv::IMREAD_UNCHANGED);
  cv::Mat rgba;
  if (!decoded.empty()) cv::cvtColor(decoded, rgba, decoded.channels() == 1 ? cv::COLOR_GRAY2RGBA : cv::COLOR_BGR2RGBA);
  return rgba;
}

Bytes withoutItsEnd(Bytes jpeg) {
  EXPECT_TRUE(std::equal(kEndOfImage.begin(), kEndOfImage.end(), jpeg.end() - 2)) << "no end marker to take away";
  jpeg.resize(jpeg.size() - 2);
  return jpeg;
}

// How many zero bytes end the data before its end marker, two standing for more.
int zerosEndingItsData(const Bytes& jpeg) {
  const auto data = jpeg.rbegin() + 2;
  return int(std::find_if(data, std::min(data + 2, jpeg.rend()), [](std::uint8_t b) { return b != 0; }) - data);
}

struct Whole {
  const char* name;
  Bytes (*make)();
  int zerosEndingItsData;
};

const Whole kWholes[] = {
    {"Sampled420", [] { return cjpeg("-sample 2x2"); }, 0},
    {"Sampled422", [] { return cjpeg("-sample 2x1"); }, 0},
    {"Sampled444", [] { return cjpeg("-sample 1x1"); }, 0},
    {"Grey", [] { return cjpeg("-grayscale"); }, 0},
    {"Progressive", [] { return cjpeg("-progressive"); }, 0},
    {"RestartMarkers", [] { return cjpeg("-restart 1B"); }, 0},
    {"ProgressiveWithRestartMarkers", [] { return cjpeg("-progressive -restart 1B"); }, 0},
    {"ExifThumbnail",
     [] { return fixtures::jpegWithExifThumbnail(cjpeg("-sample 2x2"), cjpeg("-sample 2x2", "thumbnail.ppm")); }, 0},
};

// A plain picture's data may end in zero bytes of its own: the standard tables code an empty
// chroma block as zero bits, tables fitted to it every block.
const Whole kPlainInStandardTables = {"PlainEndingInAZeroByte",
                                      [] { return cjpeg("-quality 90 -sample 2x2", "red.ppm"); }, 1};
const Whole kPlainInFittedTables = {"PlainEndingInZeroBytes", [] { return cjpeg("-optimize", "white.ppm"); }, 2};

// Zeros after the data, as a transfer pads a file.
const Bytes kZeros(1024, 0);
// Another file's bytes after the data, past what libjpeg reads ahead: it steps over them to the
// end marker it puts after the bytes.
const std::string kText = "a line of another file's text, left behind the picture's data\n";
const Bytes kOtherBytes = [] {
  Bytes bytes;
  for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), kText.begin(), kText.end());
  return bytes;
}();

struct WithoutItsEnd {
  std::string name;
  Whole whole;
  Bytes after;
};

void PrintTo(const WithoutItsEnd& row, std::ostream* os) { *os << row.name; }

std::vector<WithoutItsEnd> withoutTheirEnds() {
  std::vector<WithoutItsEnd> rows;
  for (const Whole& whole : kWholes) {
    rows.push_back({std::string(whole.name), whole, {}});
    rows.push_back({std::string(whole.name) + "FollowedByZeros", whole, kZeros});
    // A picture of one scan and one of many.
    if (whole.name == std::string_view("Sampled420") || whole.name == std::string_view("Progressive"))
      rows.push_back({std::string(whole.name) + "FollowedByOtherBytes", whole, kOtherBytes});
  }
  rows.push_back({std::string(kPlainInStandardTables.name) + "FollowedByZeros", kPlainInStandardTables, kZeros});
  // Followed by zeros, it could not be told from data cut short there and padded.
  rows.push_back({kPlainInFittedTables.name, kPlainInFittedTables, {}});
  return rows;
}

class JpegWithoutItsEnd : public testing::TestWithParam<WithoutItsEnd> {
 protected:
  test::TempDir dir;
};

TEST_P(JpegWithoutItsEnd, DecodesToThePixelsOfTheWholeFile) {
  const WithoutItsEnd& row = GetParam();
  const Bytes whole = row.whole.make();
  ASSERT_GT(whole.size(), 4u);
  ASSERT_EQ(zerosEndingItsData(whole), row.whole.zerosEndingItsData) << "the encoder ends its data otherwise";
  Bytes bytes = withoutItsEnd(whole);
  bytes.insert(bytes.end(), row.after.begin(), row.after.end());
  const std::string path = dir / "a.jpg";
  fixtures::writeBytes(path, bytes);

  imageio::Image image;
  imageio::Refusal why;
  ASSERT_TRUE(imageio::readImage(path, image, &why)) << "refused: " << int(why.reason);
  const cv::Mat expected = libjpegPixels(whole);
  ASSERT_EQ(std::pair(image.width, image.height), std::pair(expected.cols, expected.rows));
  const cv::Mat decoded(image.height, image.width, CV_8UC4, image.rgba.data());
  EXPECT_EQ(cv::norm(decoded, expected, cv::NORM_INF), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, JpegWithoutItsEnd, testing::ValuesIn(withoutTheirEnds()),
                         [](const testing::TestParamInfo<WithoutItsEnd>& info) { return info.param.name; });

Bytes firstBytes(const Bytes& bytes, std::size_t count) { return Bytes(bytes.begin(), bytes.begin() + count); }

std::size_t lastScanMarker(const Bytes& jpeg) {
  return std::size_t(std::find_end(jpeg.begin(), jpeg.end(), kStartOfScan.begin(), kStartOfScan.end()) - jpeg.begin());
}

// Where its last scan's header, past the marker, and the scan's data begin.
std::size_t lastScanHeader(const Bytes& jpeg) { return lastScanMarker(jpeg) + 2; }
std::size_t lastScanData(const Bytes& jpeg) {
  const std::size_t header = lastScanHeader(jpeg);
  return header + (jpeg[header] << 8 | jpeg[header + 1]);
}

// Halfway through its last scan's data.
Bytes cutInsideItsLastScan(const Bytes& jpeg) { return firstBytes(jpeg, (lastScanData(jpeg) + jpeg.size()) / 2); }

// Before its last scan's marker, the scans before it whole.
Bytes cutBeforeItsLastScan(const Bytes& jpeg) { return firstBytes(jpeg, lastScanMarker(jpeg)); }

// The fewest zero bytes after data cut inside its scan that libjpeg's decoder reads it to its last
// block from: with fewer it warns that the data ran out, which it tells after the end of the file
// only when it traces.
std::size_t zerosItsDecodeTakes(const Bytes& cut) {
  std::size_t runsOut = 0, suffices = std::size_t{1} << 16;
  while (suffices - runsOut > 1) {
    const std::size_t zeros = (runsOut + suffices) / 2;
    Bytes padded = cut;
    padded.resize(cut.size() + zeros, 0);
    fixtures::writeBytes(pictures() / "padded.jpg", padded);
    const Bytes said = fixtures::madeBy(pictures(), "sh -c 'djpeg -v -v -v padded.jpg 2>&1 >/dev/null' > out");
    const std::string warnings(said.begin(), said.end());
    (warnings.find("premature end of data segment") != std::string::npos ? runsOut : suffices) = zeros;
  }
  if (runsOut == 0 || suffices == std::size_t{1} << 16) ADD_FAILURE() << "no bound found: " << suffices;
  return suffices;
}

struct CutShort {
  const char* name;
  Bytes (*make)();
};

void PrintTo(const CutShort& row, std::ostream* os) { *os << row.name; }

const CutShort kCutShort[] = {
    {"BaselineCutInsideItsScan", [] { return cutInsideItsLastScan(cjpeg("-sample 2x2")); }},
    // A file made at its size before it was written, as downloads are.
    {"BaselineCutInsideItsScanAndZerosToItsSize",
     [] {
       const Bytes whole = cjpeg("-sample 2x2");
       Bytes cut = cutInsideItsLastScan(whole);
       cut.resize(whole.size(), 0);
       return cut;
     }},
    // Zeros two bytes past what libjpeg's decode of them takes: its reading ahead swallows the two
    // without a warning.
    {"BaselineCutInsideItsScanAndZerosJustPastWhatItsDecodeTakes",
     [] {
       Bytes cut = cutInsideItsLastScan(cjpeg("-sample 2x2"));
       cut.resize(cut.size() + zerosItsDecodeTakes(cut) + 2, 0);
       return cut;
     }},
    {"ProgressiveCutInsideItsLastScan", [] { return cutInsideItsLastScan(cjpeg("-progressive")); }},
    {"ProgressiveCutBeforeItsLastScan", [] { return cutBeforeItsLastScan(cjpeg("-progressive")); }},
    // Each component in a scan of its own, sequentially: the last never comes.
    {"ScanAComponentCutBeforeItsLastScan",
     [] {
       fixtures::writeBytes(pictures() / "scans.txt", Bytes{'0', ';', '1', ';', '2', ';'});
       return cutBeforeItsLastScan(cjpeg("-scans scans.txt"));
     }},
    // Where the decoder looks for the next restart marker.
    {"RestartMarkersCutBeforeARestartMarker",
     [] {
       const Bytes whole = cjpeg("-restart 1B");
       const Bytes restart = {0xFF, 0xD4};
       return firstBytes(whole, std::size_t(std::search(whole.begin(), whole.end(), restart.begin(), restart.end()) -
                                            whole.begin()));
     }},
    // Arithmetic decoders read past the data as zeros without a word: whole data cannot be told.
    {"ArithmeticWithoutItsEndMarker", [] { return withoutItsEnd(cjpeg("-arithmetic")); }},
    // Damaged, yet read to its last block without running out: libjpeg warns of the damage alone.
    // A grey block in the standard tables whose data is a DC code of 17 one bits, longer than any
    // (libjpeg takes it for a zero difference), an end of block (1010) and three bits of fill.
    {"BadHuffmanCodeWithoutItsEndMarker",
     [] {
       const Bytes whole = cjpeg("-grayscale", "block.ppm");
       Bytes damaged = firstBytes(whole, lastScanData(whole));
       damaged.insert(damaged.end(), {0xFF, 0x00, 0xFF, 0x00, 0xD7});  // each 0xFF stuffed
       return damaged;
     }},
    // A sequential scan whose header gives its coefficients as 0 to 62: libjpeg decodes all 64.
    {"InvalidSequentialScanWithoutItsEndMarker",
     [] {
       Bytes damaged = withoutItsEnd(cjpeg("-sample 2x2"));
       const std::size_t header = lastScanHeader(damaged);
       damaged[header + 3 + 2 * damaged[header + 2] + 1] = 62;  // Se, past Ns and its components
       return damaged;
     }},
};

class JpegCutShort : public testing::TestWithParam<CutShort> {
 protected:
  test::TempDir dir;
};

TEST_P(JpegCutShort, IsRefusedAsDamaged) {
  const Bytes bytes = GetParam().make();
  ASSERT_GT(bytes.size(), 4u);
  ASSERT_FALSE(std::equal(kEndOfImage.begin(), kEndOfImage.end(), bytes.end() - 2));
  const std::string path = dir / "a.jpg";
  fixtures::writeBytes(path, bytes);
  imageio::Image image;
  imageio::Refusal why;
  EXPECT_FALSE(imageio::readImage(path, image, &why));
  EXPECT_EQ(why.reason, imageio::Refusal::Reason::Undecodable);
}

INSTANTIATE_TEST_SUITE_P(Table, JpegCutShort, testing::ValuesIn(kCutShort),
                         [](const testing::TestParamInfo<CutShort>& info) { return std::string(info.param.name); });

// Every cut inside the scans of a baseline picture with restart markers and of a progressive
// one, byte by byte, is refused; their whole data without its end marker is not.
TEST(JpegCutShortAnywhere, EveryCutInsideTheScansIsRefused) {
  for (const char* options : {"-restart 1B", "-progressive"}) {
    SCOPED_TRACE(options);
    const Bytes whole = withoutItsEnd(cjpeg(options));
    const auto firstScan = std::search(whole.begin(), whole.end(), kStartOfScan.begin(), kStartOfScan.end());
    imageio::Image image;
    ASSERT_TRUE(imageio::decodeImage(whole, "a.jpg", image));
    std::vector<std::size_t> decoded;
    for (std::size_t cut = std::size_t(firstScan - whole.begin()); cut < whole.size(); ++cut)
      if (imageio::decodeImage(firstBytes(whole, cut), "a.jpg", image)) decoded.push_back(cut);
    EXPECT_EQ(decoded, std::vector<std::size_t>()) << "cut at these bytes of " << whole.size();
  }
}

}  // namespace
