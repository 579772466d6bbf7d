/*
 * Tests GetImageInfo and BlurImageBuffer through their C-style interface. Each test writes a
 * picture into the fixture's temporary directory (a PNG encoded by OpenCV, a JPEG carrying an EXIF
 * orientation, or a linear DNG). It first calls GetImageInfo with a null buffer to learn the size,
 * then decodes into an RGBA buffer at a requested width and height, where the sign of the height
 * picks the row order. Fixtures are built in OpenCV's BGRA order, but decoded buffers are read red
 * first.
 */
#include "ImageToBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "ImageFixtures.h"
#include "ResourceLocator.h"
#include "TempDir.h"

namespace {

using Rgba = std::array<int, 4>;
using Buffer = std::vector<std::uint8_t>;

// Buffers are packed at 4 bytes a pixel with no row padding, so row y starts at y * width * 4; for
// width 3, pixel (2, 1) sits at byte (3 + 2) * 4 = 20. The size_t cast makes the multiply happen
// in size_t rather than int.
Rgba pixelAt(const Buffer& buffer, int width, int x, int y) {
  const std::uint8_t* p = buffer.data() + (std::size_t(y) * width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void expectNear(const Rgba& actual, const Rgba& expected, int tolerance) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

class DocumentImages : public ::testing::Test {
 protected:
  // Returns the full path under the temporary directory so callers can hand it straight to
  // GetImageInfo.
  std::string writePng(const std::string& name, const cv::Mat& bgra) {
    const std::string path = m_dir / name;
    fixtures::writeBytes(path, fixtures::encode(".png", bgra));
    return path;
  }

  // Asks for the size, then decodes at the given size (height negative for top row first).
  Buffer decode(const std::string& path, int width, int height) {
    // The buffer is prefilled with 0xAB so that any pixel the decoder leaves unwritten fails the
    // comparison instead of passing as zero. It is sized by |height|, because a negative height
    // changes only the row order.
    Buffer buffer(std::size_t(width) * std::abs(height) * 4, 0xAB);
    int w = width, h = height;
    // On success the call writes the decoded width and the positive height back through the
    // pointers.
    EXPECT_EQ(GetImageInfo(path.c_str(), false, &w, &h, buffer.data(), 1), 0);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, std::abs(height));
    return buffer;
  }

  test::TempDir m_dir;
};

TEST_F(DocumentImages, RowOrderFollowsTheSignOfTheHeight) {
  // cv::Mat takes rows first, so this is 2 rows by 3 columns; Scalar and Vec4b are in B, G, R, A
  // order.
  cv::Mat bgra(2, 3, CV_8UC4, cv::Scalar(0, 0, 0, 255));
  for (int x = 0; x < 3; ++x) {
    bgra.at<cv::Vec4b>(0, x) = {0, 0, std::uint8_t(10 + x), 255};  // top row: red 10, 11, 12
    bgra.at<cv::Vec4b>(1, x) = {0, std::uint8_t(20 + x), 0, 255};  // bottom row: green 20, 21, 22
  }
  const std::string path = writePng("rows.png", bgra);
  int width = 0, height = 0;
  ASSERT_EQ(GetImageInfo(path.c_str(), false, &width, &height, nullptr, 1), 0);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);

  // A positive height puts the bottom row first, so buffer row 0 holds the green source row;
  // height -2 keeps the source order.
  const Buffer bottomFirst = decode(path, 3, 2);
  const Buffer topFirst = decode(path, 3, -2);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(pixelAt(bottomFirst, 3, x, 0), (Rgba{0, 20 + x, 0, 255}));
    EXPECT_EQ(pixelAt(bottomFirst, 3, x, 1), (Rgba{10 + x, 0, 0, 255}));
    EXPECT_EQ(pixelAt(topFirst, 3, x, 0), (Rgba{10 + x, 0, 0, 255}));
    EXPECT_EQ(pixelAt(topFirst, 3, x, 1), (Rgba{0, 20 + x, 0, 255}));
  }
}

TEST_F(DocumentImages, ColourIsPremultipliedBeforeScaling) {
  cv::Mat bgra(1, 2, CV_8UC4);
  bgra.at<cv::Vec4b>(0, 0) = {0, 0, 255, 128};  // half-transparent red
  bgra.at<cv::Vec4b>(0, 1) = {0, 255, 0, 0};    // transparent green
  const std::string path = writePng("alpha.png", bgra);

  const Buffer full = decode(path, 2, 1);
  // 255 premultiplied by alpha 128 gives 128; the tolerance of 1 allows for rounding.
  expectNear(pixelAt(full, 2, 0, 0), {128, 0, 0, 128}, 1);
  EXPECT_EQ(pixelAt(full, 2, 1, 0), (Rgba{0, 0, 0, 0}));

  // Scaled after premultiplying, no green leaks out of the transparent pixel.
  const Buffer half = decode(path, 1, 1);
  // Averaging the premultiplied pixels (128,0,0,128) and (0,0,0,0) gives (64,0,0,64). Averaging
  // the straight colours instead would carry green 255 from the transparent pixel into the result.
  expectNear(pixelAt(half, 1, 0, 0), {64, 0, 0, 64}, 1);
}

TEST_F(DocumentImages, PictureIsScaledToTheAskedSize) {
  // 50 rows by 100 columns. Rect takes x, y, width, height: red covers x < 50, and green covers x
  // < 50 with y < 10.
  cv::Mat bgra(50, 100, CV_8UC4, cv::Scalar(255, 0, 0, 255));     // blue
  bgra(cv::Rect(0, 0, 50, 50)).setTo(cv::Scalar(0, 0, 255, 255));  // left half red
  bgra(cv::Rect(0, 0, 50, 10)).setTo(cv::Scalar(0, 255, 0, 255));  // top 10 rows of it green
  const std::string path = writePng("wide.png", bgra);

  // At 50 x 25, top row first, green covers x < 25 and y < 5. Columns 24 and 25 map to source
  // columns 48 to 49 and 50 to 51, so they fall on either side of the red/blue edge and stay
  // unblended.
  const Buffer half = decode(path, 50, -25);
  EXPECT_EQ(pixelAt(half, 50, 10, 2), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixelAt(half, 50, 10, 20), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(half, 50, 40, 20), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(half, 50, 24, 12), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(half, 50, 25, 12), (Rgba{0, 0, 255, 255}));

  // Bottom row first: buffer row 99 is the top, which is green at x 20; row 0 is the source's
  // bottom row, which is red at x 20 and blue at x 180.
  const Buffer doubled = decode(path, 200, 100);  // bottom row first
  EXPECT_EQ(pixelAt(doubled, 200, 20, 99), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixelAt(doubled, 200, 20, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(doubled, 200, 180, 0), (Rgba{0, 0, 255, 255}));
}

TEST_F(DocumentImages, JpegExifOrientationTurnsThePicture) {
  cv::Mat bgr(20, 40, CV_8UC3, cv::Scalar(255, 0, 0));
  bgr(cv::Rect(0, 0, 20, 20)).setTo(cv::Scalar(0, 0, 255));  // left half red
  const std::string path = m_dir / "turned.jpg";
  // Orientation 6 makes the stored 40 x 20 picture report as 20 x 40, turned clockwise.
  fixtures::writeBytes(path, fixtures::jpegWithOrientation(bgr, 6));
  int width = 0, height = 0;
  ASSERT_EQ(GetImageInfo(path.c_str(), false, &width, &height, nullptr, 1), 0);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 40);
  // Turned clockwise, the left half is on top.
  const Buffer topFirst = decode(path, 20, -40);
  // The bounds are loose because JPEG is lossy.
  const Rgba top = pixelAt(topFirst, 20, 10, 5), bottom = pixelAt(topFirst, 20, 10, 35);
  EXPECT_GT(top[0], 200);
  EXPECT_LT(top[2], 50);
  EXPECT_GT(bottom[2], 200);
  EXPECT_LT(bottom[0], 50);
}

TEST_F(DocumentImages, PngDataNamedAsCameraRawDecodes) {
  // The file holds PNG bytes under a camera-raw extension; decoding is expected to succeed from
  // the content.
  const std::string path = writePng("photo.ARW", cv::Mat(4, 6, CV_8UC4, cv::Scalar(0, 255, 0, 255)));
  int width = 0, height = 0;
  ASSERT_EQ(GetImageInfo(path.c_str(), false, &width, &height, nullptr, 1), 0);
  EXPECT_EQ(width, 6);
  EXPECT_EQ(height, 4);
  EXPECT_EQ(pixelAt(decode(path, 6, 4), 6, 5, 3), (Rgba{0, 255, 0, 255}));
}

// A linear DNG develops to its own colours, and its orientation turns it exactly once.
TEST_F(DocumentImages, DngDecodesThroughTheRawDecoder) {
  // Four 32 x 24 quadrants of 16-bit linear colour; the case table names them red, green, blue and
  // grey.
  cv::Mat rgb(48, 64, CV_16UC3);
  rgb(cv::Rect(0, 0, 32, 24)).setTo(cv::Scalar(65535, 0, 0));
  rgb(cv::Rect(32, 0, 32, 24)).setTo(cv::Scalar(0, 65535, 0));
  rgb(cv::Rect(0, 24, 32, 24)).setTo(cv::Scalar(0, 0, 65535));
  rgb(cv::Rect(32, 24, 32, 24)).setTo(cv::Scalar::all(13107));  // linear 0.2: sRGB 124
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, grey{124, 124, 124, 255};
  struct Case {
    int orientation, width, height;
    Rgba topLeft, topRight, bottomLeft, bottomRight;
  };
  // Turning clockwise moves the old bottom-left (blue) to the top-left and the old top-left (red)
  // to the top-right, and the sides swap to 48 x 64.
  const Case cases[] = {
      {1, 64, 48, red, green, blue, grey},
      {6, 48, 64, blue, red, grey, green},  // turned clockwise
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    const std::string path = m_dir / ("x" + std::to_string(c.orientation) + ".raw");
    fixtures::writeLinearDng(path, rgb, c.orientation);
    int width = 0, height = 0;
    ASSERT_EQ(GetImageInfo(path.c_str(), false, &width, &height, nullptr, 1), 0);
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, c.height);
    const Buffer topFirst = decode(path, width, -height);
    // Samples are taken 4 pixels in from each corner, well inside a quadrant, with a tolerance of
    // 2.
    expectNear(pixelAt(topFirst, width, 4, 4), c.topLeft, 2);
    expectNear(pixelAt(topFirst, width, width - 5, 4), c.topRight, 2);
    expectNear(pixelAt(topFirst, width, 4, height - 5), c.bottomLeft, 2);
    expectNear(pixelAt(topFirst, width, width - 5, height - 5), c.bottomRight, 2);
  }
}

TEST_F(DocumentImages, FailuresLeaveBufferAndSizesUntouched) {
  const std::string text = m_dir / "notes.png";
  fixtures::writeBytes(text, {'h', 'e', 'l', 'l', 'o', '\n'});
  const std::string huge = m_dir / "huge.png";
  fixtures::writeBytes(huge, fixtures::pngHeaderOnly(20000, 20000));
  const std::string good = writePng("good.png", cv::Mat(2, 2, CV_8UC4, cv::Scalar::all(255)));
  struct Case {
    const char* name;
    std::string path;
    int width, height;
  };
  const Case cases[] = {
      {"text file", text, 2, 2},
      {"missing file", m_dir / "missing.png", 2, 2},
      {"PNG header claiming 20000 x 20000", huge, 2, 2},
      {"zero width", good, 0, 2},
      {"zero height", good, 2, 0},
      {"negative width", good, -2, 2},
      {"more than 2^28 pixels asked", good, 16385, 16385},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The size-only call runs only for positive requested sizes below 100, where a failure must
    // come from the file itself. The sentinels 7 and 9 must survive a -1 result.
    if (c.width > 0 && c.height > 0 && c.width < 100) {
      int width = 7, height = 9;
      EXPECT_EQ(GetImageInfo(c.path.c_str(), false, &width, &height, nullptr, 1), -1);
      EXPECT_EQ(width, 7);
      EXPECT_EQ(height, 9);
    }
    Buffer buffer(64, 0xAB);
    int width = c.width, height = c.height;
    // Whatever size is asked, a failing call must not write a single byte of the 64.
    EXPECT_EQ(GetImageInfo(c.path.c_str(), false, &width, &height, buffer.data(), 1), -1);
    EXPECT_EQ(buffer, Buffer(64, 0xAB));
  }
  Buffer buffer(16, 0xAB);
  int width = 2, height = 2;
  // A null path must also fail without touching the buffer.
  EXPECT_EQ(GetImageInfo(nullptr, false, &width, &height, buffer.data(), 1), -1);
  EXPECT_EQ(buffer, Buffer(16, 0xAB));
}

TEST_F(DocumentImages, ResourceNamesNeedAnExtension) {
  std::filesystem::create_directories(m_dir / "images");
  writePng("images/dot.png", cv::Mat(3, 5, CV_8UC4, cv::Scalar::all(255)));
  writePng("images/dot", cv::Mat(3, 5, CV_8UC4, cv::Scalar::all(255)));
  // With true as the second argument, the name is looked up under this root. A name with no
  // extension, a missing file, or a name that climbs out with "../" each gives -1, even though a
  // file named "dot" exists.
  bundle::setResourceRoot(m_dir.path());
  struct Case {
    const char* name;
    int result;
  };
  for (const Case c : {Case{"dot.png", 0}, Case{"dot", -1}, Case{"missing.png", -1}, Case{"../dot.png", -1}}) {
    SCOPED_TRACE(c.name);
    int width = 0, height = 0;
    EXPECT_EQ(GetImageInfo(c.name, true, &width, &height, nullptr, 1), c.result);
    if (c.result == 0) {
      EXPECT_EQ(width, 5);
      EXPECT_EQ(height, 3);
    }
  }
  Buffer buffer(5 * 3 * 4, 0);
  int width = 5, height = 3;
  EXPECT_EQ(GetImageInfo("dot.png", true, &width, &height, buffer.data(), 1), 0);
  EXPECT_EQ(pixelAt(buffer, 5, 4, 2), (Rgba{255, 255, 255, 255}));
  // The root is reset so it does not leak into later tests.
  bundle::setResourceRoot({});
}

// Expected coverage of an opaque square [0, 100)^2 blurred with sigma 30, transparent outside.
double squareCoverage(double x, double y) {
  // The Gaussian is separable, so coverage is the product of one term per axis. phi is the
  // standard normal CDF, and pixel centres 0 to 99 cover [-0.5, 99.5). At (50, 50) each term is
  // about 0.904, giving 255 * 0.818, which is about 209.
  auto along = [](double t) {
    auto phi = [](double v) { return 0.5 * std::erfc(-v / std::sqrt(2.0)); };
    return phi((99.5 - t) / 30.0) - phi((-0.5 - t) / 30.0);
  };
  return along(x) * along(y);
}

TEST_F(DocumentImages, BlurIsGaussianWithTransparentSurroundings) {
  cv::Mat rgba(200, 200, CV_8UC4, cv::Scalar::all(0));
  rgba(cv::Rect(0, 0, 100, 100)).setTo(cv::Scalar::all(255));  // opaque white, top left
  // The result is an owned object with width, height and an RGBA vector, released with
  // ReleaseObject.
  BlurredImage* blurred = BlurImageBuffer(rgba.data, 200, 200);
  ASSERT_NE(blurred, nullptr);
  EXPECT_EQ(blurred->width, 200);
  EXPECT_EQ(blurred->height, 200);
  ASSERT_EQ(blurred->rgba.size(), 200u * 200u * 4u);
  for (const cv::Point p : {cv::Point(50, 50), cv::Point(0, 50), cv::Point(100, 50), cv::Point(50, 150),
                            cv::Point(130, 130), cv::Point(190, 190)}) {
    SCOPED_TRACE(testing::Message() << p);
    // All four channels are expected equal because opaque white blurred into transparency stays
    // premultiplied.
    const int expected = int(std::lround(255 * squareCoverage(p.x, p.y)));
    expectNear(pixelAt(blurred->rgba, 200, p.x, p.y), {expected, expected, expected, expected}, 3);
  }
  ReleaseObject(blurred);
  // Null data or a zero width yields nullptr.
  EXPECT_EQ(BlurImageBuffer(nullptr, 2, 2), nullptr);
  EXPECT_EQ(BlurImageBuffer(rgba.data, 0, 2), nullptr);
}

}  // namespace
