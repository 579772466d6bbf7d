// A JPEG's scans are counted before it is decoded: a progressive decoder passes over every block
// of the picture at each scan, so thousands of tiny scans cost minutes. They are counted as the
// decoder meets them, and a picture of more than the bound is refused on every path; so is one
// whose data ends inside or before its last scan, which the codecs decode without a word. Data
// that lacks only its end-of-image marker is whole (JpegWithoutItsEndTest.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "Decoders.h"
#include "ImageDecoder.h"
#include "InProcessDecoder.h"
#include "ImageFixtures.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes progressive(int scans) { return fixtures::progressiveGreyJpeg(64, 48, scans); }

// A JPEG of its own inside an APP1 segment, as EXIF keeps a thumbnail.
Bytes withThumbnail(Bytes jpeg) {
  const Bytes thumbnail = fixtures::progressiveGreyJpeg(16, 16, 5);
  Bytes app1 = {0xFF, 0xE1, std::uint8_t((thumbnail.size() + 2) >> 8), std::uint8_t(thumbnail.size() + 2)};
  app1.insert(app1.end(), thumbnail.begin(), thumbnail.end());
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

// Fill bytes (0xFF) before every marker after SOI. The fixture's tables and data hold no 0xFF but
// a stuffed one, so every other 0xFF begins a marker.
Bytes withFill(const Bytes& jpeg) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  for (std::size_t i = 2; i < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && i + 1 < jpeg.size() && jpeg[i + 1] != 0) out.insert(out.end(), {0xFF, 0xFF});
    out.push_back(jpeg[i]);
  }
  return out;
}

// The encoders' own progression for colour: noise, so that its data stuffs many 0xFF bytes, with a
// restart marker after every block row.
Bytes progressiveColourWithRestarts() {
  cv::Mat noise(40, 56, CV_8UC3);
  cv::randu(noise, 0, 256);
  Bytes bytes;
  cv::imencode(".jpg", noise, bytes, {cv::IMWRITE_JPEG_PROGRESSIVE, 1, cv::IMWRITE_JPEG_RST_INTERVAL, 1});
  return bytes;
}

// A picture of its own after the end of image, as cameras keep a preview.
Bytes withPreviewAfterTheEnd(Bytes jpeg, const Bytes& preview) {
  jpeg.insert(jpeg.end(), preview.begin(), preview.end());
  return jpeg;
}

// A preview of more than the 64 KiB a picture's header is judged from.
Bytes largePreview() {
  cv::Mat noise(256, 256, CV_8UC3);
  cv::randu(noise, 0, 256);
  Bytes bytes;
  cv::imencode(".jpg", noise, bytes, {cv::IMWRITE_JPEG_PROGRESSIVE, 1, cv::IMWRITE_JPEG_QUALITY, 100});
  return bytes;
}

// A photo of the encoders' own: gradients under fixed noise, so that its scans hold data all along.
Bytes photo(bool progressive) {
  cv::Mat bgr(96, 128, CV_8UC3);
  cv::RNG(7).fill(bgr, cv::RNG::UNIFORM, 0, 64);
  for (int y = 0; y < bgr.rows; ++y)
    for (int x = 0; x < bgr.cols; ++x) bgr.at<cv::Vec3b>(y, x) += cv::Vec3b(std::uint8_t(2 * x), std::uint8_t(2 * y), 90);
  Bytes bytes;
  cv::imencode(".jpg", bgr, bytes, {cv::IMWRITE_JPEG_PROGRESSIVE, progressive ? 1 : 0});
  return bytes;
}

Bytes firstBytes(Bytes jpeg, std::size_t count) {
  jpeg.resize(count);
  return jpeg;
}

// Up to its last scan's marker: the scans before it whole.
Bytes beforeTheLastScan(const Bytes& jpeg) {
  const Bytes marker = {0xFF, 0xDA};
  const auto last = std::find_end(jpeg.begin(), jpeg.end(), marker.begin(), marker.end());
  return Bytes(jpeg.begin(), last);
}

// Counts are written out: the bound is 100 scans, whatever the constant says.
struct ScanCase {
  const char* name;
  Bytes (*make)();
  std::size_t scans;
  bool allowed;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

const ScanCase kCases[] = {
    {"AtTheBound", [] { return progressive(100); }, 100, true},
    {"OverTheBound", [] { return progressive(101); }, 101, false},
    {"ThousandsOfScans", [] { return progressive(3000); }, 3000, false},
    {"OverTheBoundWithFillBeforeEveryMarker", [] { return withFill(progressive(101)); }, 101, false},
    {"AtTheBoundWithAThumbnailInAnApp1Segment", [] { return withThumbnail(progressive(100)); }, 100, true},
    {"AtTheBoundWithAPreviewAfterTheEndOfImage",
     [] { return withPreviewAfterTheEnd(progressive(100), progressive(5)); }, 100, true},
    {"AtTheBoundWithAPreviewOfMoreThan64KiBAfterTheEndOfImage",
     [] { return withPreviewAfterTheEnd(progressive(100), largePreview()); }, 100, true},
    {"ColourWithRestartMarkersAndStuffedBytes", progressiveColourWithRestarts, 10, true},
    // Cut short, the codecs smear the blocks they do not find from the last they read; a
    // progressive one they read whole before its first row, and refuse themselves.
    {"BaselineCutInHalf", [] { return firstBytes(photo(false), photo(false).size() / 2); }, 1, false},
    // The thumbnail's end marker lies inside a segment: not the picture's end.
    {"BaselineCutInHalfWithAThumbnailInAnApp1Segment",
     [] { return withThumbnail(firstBytes(photo(false), photo(false).size() / 2)); }, 1, false},
    {"ProgressiveCutInHalf", [] { return firstBytes(photo(true), photo(true).size() / 2); }, 6, false},
    {"ProgressiveCutBeforeItsLastScan", [] { return beforeTheLastScan(photo(true)); }, 9, false},
    {"BaselineWhole", [] { return photo(false); }, 1, true},
    {"ProgressiveWhole", [] { return photo(true); }, 10, true},
    {"WholeWithZerosAfterTheEndOfImage", [] { return withPreviewAfterTheEnd(photo(false), Bytes(4096, 0)); }, 1, true},
    {"WholeButForItsEndMarker", [] { return firstBytes(photo(false), photo(false).size() - 2); }, 1, true},
};

class JpegScans : public testing::TestWithParam<ScanCase> {
 protected:
  test::TempDir dir;
};

TEST_P(JpegScans, CountedAsTheDecoderMeetsThemAndRefusedOverTheBoundOrCutShort) {
  const ScanCase& c = GetParam();
  const Bytes bytes = c.make();
  EXPECT_EQ(imageio::detail::jpegScanCount(bytes), c.scans);

  const bool allowed = c.allowed;
  imageio::Image image;
  EXPECT_EQ(imageio::decodeImage(bytes, "a.jpg", image), allowed) << "from memory";
  const std::string path = dir / "a.jpg";
  fixtures::writeBytes(path, bytes);
  int width = 0, height = 0;
  EXPECT_EQ(imageio::readImageSize(path, width, height), allowed) << "its size";
  EXPECT_EQ(imageio::readImage(path, image), allowed) << "from its file";
}

INSTANTIATE_TEST_SUITE_P(Table, JpegScans, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

// The last scan's band rewritten, its end marker gone: the band is a block's coefficients Ss to Se,
// of which there are 64.
Bytes withLastBand(unsigned first, unsigned last) {
  Bytes jpeg = firstBytes(photo(true), photo(true).size() - 2);
  const std::size_t scan = beforeTheLastScan(jpeg).size();
  const std::size_t band = scan + 5 + 2 * std::size_t(jpeg[scan + 4]);
  jpeg[band] = std::uint8_t(first);
  jpeg[band + 1] = std::uint8_t(last);
  return jpeg;
}

struct Band {
  unsigned first, last;
};

void PrintTo(const Band& b, std::ostream* os) { *os << "Ss " << b.first << " Se " << b.last; }

class MalformedLastBand : public testing::TestWithParam<Band> {};

// Such a scan finishes none of the coefficients it names: the picture is refused as cut short, the
// band's numbers shifting nothing past 64 bits.
TEST_P(MalformedLastBand, FinishesNothingAndTheDataIsCutShort) {
  ASSERT_EQ(imageio::detail::scanRefusalOf(withLastBand(1, 63)), "") << "the photo's own last band";
  const Bytes bytes = withLastBand(GetParam().first, GetParam().last);
  EXPECT_EQ(imageio::detail::scanRefusalOf(bytes), "a JPEG cut short: its data ends before its last scan");
  imageio::Image image;
  EXPECT_FALSE(imageio::decodeImage(bytes, "a.jpg", image));
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedLastBand,
                         testing::Values(Band{64, 64}, Band{64, 255}, Band{255, 255}, Band{1, 64}, Band{0, 200},
                                         Band{63, 64}, Band{40, 39}),
                         [](const testing::TestParamInfo<Band>& info) {
                           return "Ss" + std::to_string(info.param.first) + "Se" + std::to_string(info.param.last);
                         });

}  // namespace
