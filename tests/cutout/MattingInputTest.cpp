/*
 * Tests how SharedMatting refuses bad input and keeps working afterwards, and that every way of
 * loading a photo gives it the same working image. Photos come from the cut fixture or from files
 * written into a temporary directory: raw bytes through `writeBytes`, or a JPEG carrying an
 * orientation tag from `rotatedJpeg`. Each object is loaded first and then given the host's pixels
 * through `setImageData`, and only then cut or matted. Callback firing is checked through the
 * recorder's order string, and the pictures and cutouts the callbacks deliver are compared.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CutFixture.h"
#include "ImageDecoder.h"
#include "MattingFixture.h"
#include "MattingTestSupport.h"
#include "TempDir.h"
#include "sharedmatting.h"

namespace {

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The cast is needed because `write` takes a signed stream size, not a `size_t`.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A JPEG whose EXIF block says "rotate 90° clockwise to view" (orientation 6).
std::vector<std::uint8_t> rotatedJpeg(const cv::Mat& image) {
  std::vector<std::uint8_t> jpeg;
  cv::imencode(".jpg", image, jpeg);
  const std::vector<std::uint8_t> app1 = {
      0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,   // marker, length 34, Exif header
      'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,       // big-endian TIFF header, IFD at 8
      0x00, 0x01,                                         // one entry
      0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,     // orientation, SHORT, count 1
      0x00, 0x06, 0x00, 0x00,                             // value 6
      0x00, 0x00, 0x00, 0x00};                            // no next IFD
  // The encoded JPEG begins with the two-byte start-of-image marker, so inserting at offset 2
  // places the APP1 segment directly after it.
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

}  // namespace

TEST(Matting, BadInputIsRefusedAndTheObjectStaysUsable) {
  test::TempDir dir;
  const test::CutFixture f = test::makeCutFixture(320, 240);
  const std::vector<std::uint8_t> host = test::hostPixels(f.image);
  const cv::Mat labels = test::scribbleLabels(f);

  {
    SCOPED_TRACE("labels of another size");
    test::CallbackRecorder recorder;
    SharedMatting m(recorder.show(), recorder.trimap());
    ASSERT_EQ(m.loadImageLowResolutionFromMemory(host.data(), 320, 240, 4), 0);
    const cv::Mat before = m.labelMask().clone();
    // The labels are 319 wide against a 320-wide photo. The cut is refused, no callback fires, and
    // the label mask is left as it was.
    EXPECT_EQ(m.cutWithScribbleMask(10, 10, 100, 100, labels.data, 319, 240, 2), -1);
    EXPECT_EQ(recorder.order, "");
    EXPECT_EQ(cv::norm(before, m.labelMask(), cv::NORM_INF), 0.0);
  }
  {
    SCOPED_TRACE("host pixels of 3 bytes");
    SharedMatting m;
    // Host pixels must have 4 channels and a nonzero width.
    EXPECT_EQ(m.setImageData(host.data(), 320, 240, 3), -1);
    EXPECT_EQ(m.setImageData(host.data(), 0, 240, 4), -1);
  }
  {
    SCOPED_TRACE("trimap of another size than a full-size object");
    SharedMatting m;
    ASSERT_EQ(m.loadImageFromMemory(host.data(), 320, 240, 4), 0);
    const std::vector<std::uint8_t> trimap(100 * 100, 128);
    testing::internal::CaptureStdout();
    // A full-size object needs a trimap of the photo's own 320 x 240; a 100 x 100 one is refused
    // and none is kept.
    EXPECT_EQ(m.loadTrimapFromMemory(trimap.data(), 100, 100, 1), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loading Trimap Failed!\n");
    EXPECT_TRUE(m.trimap().empty());
  }
  {
    SCOPED_TRACE("random bytes named x.png");
    std::mt19937 rng(1);
    std::vector<std::uint8_t> junk(4096);
    for (auto& b : junk) b = std::uint8_t(rng());
    writeBytes((dir / "x.png").string(), junk);
    SharedMatting m;
    // The -5 values show whether a failed load writes the size; the check below expects it not to.
    int w = -5, h = -5;
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.loadImage((dir / "x.png").string(), w, h), -1);
    EXPECT_EQ(m.loadImageLowResolution((dir / "x.png").string()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loading Image Failed!\nLoading Image Failed!\n");
    EXPECT_EQ(w, -5);
    EXPECT_TRUE(m.workingImage().empty());
    // A cut on an object whose loads all failed is refused instead of working on an empty image.
    EXPECT_EQ(m.cutWithScribbleMask(0, 0, 10, 10, labels.data, 320, 240, 2), -1);
  }
  {
    SCOPED_TRACE("a photo of 1472 x 3");
    cv::Mat thin(3, 1472, CV_8UC3, cv::Scalar(30, 90, 150));
    thin.colRange(600, 900).setTo(cv::Scalar(200, 200, 20));
    const std::vector<std::uint8_t> thinHost = test::hostPixels(thin);
    std::vector<std::uint8_t> thinLabels(1472 * 3, 3);
    // Labels go in row 1, at index 1472 + x. x 700 to 799 is marked 1, inside the coloured band
    // 600 to 899, and x 0 to 99 is marked 0. Every other pixel keeps 3.
    for (int x = 700; x < 800; ++x) thinLabels[std::size_t(1472 + x)] = 1;
    for (int x = 0; x < 100; ++x) thinLabels[std::size_t(1472 + x)] = 0;
    test::CallbackRecorder recorder;
    SharedMatting m(recorder.show(), recorder.trimap());
    ASSERT_EQ(m.loadImageLowResolutionFromMemory(thinHost.data(), 1472, 3, 4), 0);
    // Shrunk to the working size, the three-row photo becomes a single row of 320 pixels. The cuts
    // below must still succeed on it.
    EXPECT_EQ(m.workingImage().size(), cv::Size(320, 1));
    ASSERT_EQ(m.setImageData(thinHost.data(), 1472, 3, 4), 0);
    EXPECT_EQ(m.cutWithScribbleMask(0, 0, 1472, 3, thinLabels.data(), 1472, 3, 2), 0);
    EXPECT_EQ(m.cutWithScribbleMask(0, 0, 1472, 3, thinLabels.data(), 1472, 3, 1), 0);
    EXPECT_EQ(m.grabCutWithRect(0, 0, 1472, 3), 0);
    // Each scribble cut records "ST" and the rectangle cut "TS", giving "STSTTS" in all.
    EXPECT_EQ(recorder.order, "STSTTS");
  }
}

// Opaque pixels need a source: without the host's copy, or with one of another size, they come
// from the photo as loaded.
TEST(Matting, BadInputComposesWithoutHostPixelsFromThePhoto) {
  const test::CutFixture f = test::makeCutFixture(320, 240);
  const std::vector<std::uint8_t> host = test::hostPixels(f.image);
  const cv::Mat allForeground(240, 320, CV_8UC1, cv::Scalar(255));

  test::CallbackRecorder full;
  SharedMatting fullSize(full.show(), full.trimap());
  ASSERT_EQ(fullSize.loadImageFromMemory(host.data(), 320, 240, 4), 0);
  ASSERT_EQ(fullSize.loadTrimapFromMemory(allForeground.data, 320, 240, 1), 0);
  // The trimap is all foreground, so every output pixel is opaque and its colour must equal the
  // photo's.
  ASSERT_EQ(fullSize.runMatting(), 0);
  ASSERT_EQ(full.order, "S");
  cv::Mat bgr;
  cv::cvtColor(full.cutout, bgr, cv::COLOR_BGRA2BGR);
  EXPECT_EQ(cv::norm(bgr, f.image, cv::NORM_INF), 0.0);

  test::CallbackRecorder small;
  SharedMatting working(small.show(), small.trimap());
  ASSERT_EQ(working.loadImageLowResolutionFromMemory(host.data(), 320, 240, 4), 0);
  const std::vector<std::uint8_t> otherHost(160 * 120 * 4, 0);
  // The host copy is 160 x 120, not the photo's 320 x 240. The cutout must still match the photo,
  // so the mismatched copy is not used for the opaque pixels.
  ASSERT_EQ(working.setImageData(otherHost.data(), 160, 120, 4), 0);
  ASSERT_EQ(working.loadTrimapFromMemoryLowResolution(allForeground.data, 320, 240, 1), 0);
  ASSERT_EQ(working.runMatting(), 0);
  ASSERT_EQ(small.order, "S");
  cv::cvtColor(small.cutout, bgr, cv::COLOR_BGRA2BGR);
  EXPECT_EQ(cv::norm(bgr, f.image, cv::NORM_INF), 0.0);
}

// The in-memory load keeps four channels; the cuts and regions must not see a difference.
TEST(Matting, BadInputMemoryAndFileLoadsCutAlike) {
  test::TempDir dir;
  const test::CutFixture f = test::makeCutFixture(480, 360);
  const std::vector<std::uint8_t> host = test::hostPixels(f.image);
  const cv::Mat labels = test::scribbleLabels(f);
  const std::string path = (dir / "photo.png").string();
  ASSERT_TRUE(cv::imwrite(path, f.image));

  test::CallbackRecorder fromFile, fromMemory;
  SharedMatting file(fromFile.show(), fromFile.trimap()), memory(fromMemory.show(), fromMemory.trimap());
  ASSERT_EQ(file.loadImageLowResolution(path), 0);
  ASSERT_EQ(memory.loadImageLowResolutionFromMemory(host.data(), 480, 360, 4), 0);
  // The memory load keeps the host's fourth channel, unlike the file load; the comparisons below
  // must find no difference coming from that.
  EXPECT_EQ(memory.workingImage().channels(), 4);
  for (SharedMatting* m : {&file, &memory}) ASSERT_EQ(m->setImageData(host.data(), 480, 360, 4), 0);

  const cv::Rect& r = f.rect;
  const std::vector<std::pair<const char*, std::function<int(SharedMatting&)>>> cuts = {
      {"rectangle", [&](SharedMatting& m) { return m.grabCutWithRect(r.x, r.y, r.width, r.height); }},
      {"GrabCut scribbles",
       [&](SharedMatting& m) { return m.cutWithScribbleMask(r.x, r.y, r.width, r.height, labels.data, 480, 360, 1); }},
      {"OneCut scribbles",
       [&](SharedMatting& m) { return m.cutWithScribbleMask(r.x, r.y, r.width, r.height, labels.data, 480, 360, 2); }},
  };
  for (const auto& [name, cut] : cuts) {
    SCOPED_TRACE(name);
    cv::theRNG().state = 12345;  // GrabCut seeds its colour models from OpenCV's generator
    ASSERT_EQ(cut(file), 0);
    // The generator is reset again, so the second cut starts from the same state as the first.
    cv::theRNG().state = 12345;
    ASSERT_EQ(cut(memory), 0);
    ASSERT_FALSE(fromFile.picture.empty());
    EXPECT_EQ(cv::norm(fromFile.picture, fromMemory.picture, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(fromFile.cutout, fromMemory.cutout, cv::NORM_INF), 0.0);
  }

  cv::Mat blobs(file.workingImage().size(), CV_8UC1, cv::Scalar(0));
  cv::circle(blobs, {80, 100}, 12, cv::Scalar(255), cv::FILLED);
  cv::circle(blobs, {240, 140}, 12, cv::Scalar(255), cv::FILLED);
  // Each object gets its own copy of the same blobs, so neither call can see anything the other
  // call did to its input.
  cv::Mat blobsAgain = blobs.clone();
  int fileCount = 0, memoryCount = 0;
  const cv::Mat fileMarkers = file.watershedSegment(blobs, fileCount);
  const cv::Mat memoryMarkers = memory.watershedSegment(blobsAgain, memoryCount);
  // The two separate filled circles must give two regions from both objects, with identical marker
  // images.
  EXPECT_EQ(fileCount, 2);
  EXPECT_EQ(memoryCount, 2);
  EXPECT_EQ(cv::norm(fileMarkers, memoryMarkers, cv::NORM_INF), 0.0);
}

TEST(Matting, DecodeAppliesOrientationAndKeepsExrLevels) {
  test::TempDir dir;
  cv::Mat landscape(30, 40, CV_8UC3, cv::Scalar(20, 120, 220));
  landscape(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar(250, 250, 250));
  const std::string jpeg = (dir / "turned.jpg").string();
  writeBytes(jpeg, rotatedJpeg(landscape));

  int w = 0, h = 0;
  ASSERT_TRUE(imageio::readImageSize(jpeg, w, h));
  // The encoded picture is 40 wide and 30 high; orientation 6 turns it, so 30 x 40 is expected
  // from every reader.
  EXPECT_EQ(cv::Size(w, h), cv::Size(30, 40));
  SharedMatting full, working;
  ASSERT_EQ(full.loadImage(jpeg, w, h), 0);
  EXPECT_EQ(cv::Size(w, h), cv::Size(30, 40));
  EXPECT_EQ(full.workingImage().size(), cv::Size(30, 40));
  ASSERT_EQ(working.loadImageLowResolution(jpeg), 0);
  EXPECT_EQ(working.workingImage().size(), cv::Size(30, 40));

  // OpenCV reads and writes EXR files only when this environment variable is set.
  setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 1);
  const std::string exr = (dir / "grey.exr").string();
  ASSERT_TRUE(cv::imwrite(exr, cv::Mat(8, 8, CV_32FC3, cv::Scalar::all(0.5))));
  imageio::Image decoded;
  ASSERT_TRUE(imageio::readImage(exr, decoded));
  ASSERT_EQ(full.loadImage(exr, w, h), 0);
  const cv::Vec3b pixel = full.workingImage().at<cv::Vec3b>(4, 4);
  EXPECT_GT(pixel[0], 0);
  // A mid grey of 0.5 must not come out as black; it must match the decoder's RGBA values, taken
  // in reverse order as BGR.
  EXPECT_EQ(pixel, cv::Vec3b(decoded.rgba[2], decoded.rgba[1], decoded.rgba[0]));
}

// The import decodes its photo once and hands the picture to both objects: they must hold what a
// load of the file would have read, in the same form.
TEST(Matting, ADecodedPictureLoadsAsItsFileDoes) {
  test::TempDir dir;
  cv::Mat landscape(90, 120, CV_8UC3);
  cv::randu(landscape, cv::Scalar::all(0), cv::Scalar::all(256));
  const std::string jpeg = (dir / "turned.jpg").string();
  // Random pixels make any difference in rotation, scaling or channel order show up in the
  // comparison.
  writeBytes(jpeg, rotatedJpeg(landscape));
  imageio::Image picture;
  ASSERT_TRUE(imageio::readImage(jpeg, picture));

  SharedMatting fullFromFile, fullFromPicture, smallFromFile, smallFromPicture;
  int fileWidth = 0, fileHeight = 0, width = 0, height = 0;
  ASSERT_EQ(fullFromFile.loadImage(jpeg, fileWidth, fileHeight), 0);
  ASSERT_EQ(fullFromPicture.loadImage(picture, width, height), 0);
  EXPECT_EQ(cv::Size(width, height), cv::Size(fileWidth, fileHeight));
  ASSERT_EQ(smallFromFile.loadImageLowResolution(jpeg), 0);
  ASSERT_EQ(smallFromPicture.loadImageLowResolution(picture), 0);
  for (const auto& [fromFile, fromPicture] :
       {std::pair{&fullFromFile, &fullFromPicture}, std::pair{&smallFromFile, &smallFromPicture}}) {
    EXPECT_EQ(fromPicture->workingImage().type(), fromFile->workingImage().type());
    ASSERT_EQ(fromPicture->workingImage().size(), fromFile->workingImage().size());
    EXPECT_EQ(cv::norm(fromPicture->workingImage(), fromFile->workingImage(), cv::NORM_INF), 0.0);
    EXPECT_EQ(fromPicture->rect(), fromFile->rect());
  }
  // An empty decoded picture is refused with -1.
  EXPECT_EQ(smallFromPicture.loadImageLowResolution(imageio::Image{}), -1);
}
