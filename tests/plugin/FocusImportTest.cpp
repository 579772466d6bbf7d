// Import: the size limit and its PNG copy, the document's layers, sizes, the cut rectangle and
// the marker, and the failures that leave the document as it was.
#include <sys/stat.h>

#include <opencv2/imgproc.hpp>

#include <fstream>

#include "FocusEngineFixture.h"
#include "ImageDecoder.h"
#include "ImageFixtures.h"
#include "ImportRefusal.h"
#include "SourceFile.h"
#include "TimeLimits.h"
#include "sharedmatting.h"

namespace focustest {
namespace {

using Bytes = std::vector<std::uint8_t>;

cv::Mat gradient(int width, int height, int seed) {
  cv::Mat bgr(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bgr.at<cv::Vec3b>(y, x) = {std::uint8_t((x + seed) % 256), std::uint8_t(y * 255 / height), std::uint8_t(seed)};
  return bgr;
}

Bytes fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool isPng(const std::filesystem::path& path) {
  const Bytes b = fileBytes(path);
  return b.size() > 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
}

std::vector<int> layerIDs(CANVAS_HANDLE doc) {
  std::vector<int> ids;
  for (int i = 0; i < Doc_Layer_GetCount(doc); ++i) ids.push_back(Doc_Layer_GetIDByOrder(doc, i));
  return ids;
}

class FocusImport : public FocusEngineTest {
 protected:
  std::filesystem::path folder() const { return privateTemp / "PhotoImage_Resize"; }
};

struct Limit {
  int width, height;
  const char* type;
  int limitedWidth, limitedHeight;
};

void PrintTo(const Limit& l, std::ostream* os) { *os << l.width << "x" << l.height << "." << l.type; }

class FocusImportLimit : public FocusImport, public testing::WithParamInterface<Limit> {};

TEST_P(FocusImportLimit, LimitsTheLongerSideAndCopiesAsPng) {
  const Limit& p = GetParam();
  const std::string name = std::string("photo.") + p.type;
  writePhoto(dir / name, gradient(p.width, p.height, 7), p.type);
  ASSERT_EQ(engine->importImage((dir / name).string()), 0);

  const auto& photo = engine->photo();
  EXPECT_EQ(photo.width, p.limitedWidth);
  EXPECT_EQ(photo.height, p.limitedHeight);
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetBoundRect(doc, photo.imageLayerID, &x, &y, &w, &h);
  EXPECT_EQ(cv::Size(w, h), cv::Size(p.limitedWidth, p.limitedHeight));
  int sw = p.limitedWidth, sh = p.limitedHeight;
  SharedMatting::getSmallImageSize(sw, sh);
  EXPECT_EQ(cv::Size(photo.smallWidth, photo.smallHeight), cv::Size(sw, sh));
  EXPECT_EQ(view.imageSize, cv::Size(p.limitedWidth, p.limitedHeight));

  const bool limited = p.limitedWidth != p.width || p.limitedHeight != p.height;
  if (!limited) {
    EXPECT_EQ(photo.path, (dir / name).string());
    EXPECT_FALSE(std::filesystem::exists(folder()));
    return;
  }
  // The copy keeps the photo's own name, extension included, and holds PNG data.
  EXPECT_EQ(photo.path, (folder() / name).string());
  EXPECT_TRUE(isPng(photo.path));
  struct stat st {};
  ASSERT_EQ(stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  imageio::Image copy;
  ASSERT_TRUE(imageio::readImage(photo.path, copy));
  EXPECT_EQ(cv::Size(copy.width, copy.height), cv::Size(p.limitedWidth, p.limitedHeight));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FocusImportLimit,
                         testing::Values(Limit{3000, 2000, "jpg", 1472, 981}, Limit{1472, 1000, "png", 1472, 1000},
                                         Limit{1000, 3000, "png", 490, 1472}, Limit{2000, 2000, "png", 1472, 1472},
                                         // Too thin for their short side to keep a row when scaled
                                         Limit{1, 1500, "png", 1, 1472}, Limit{1473, 1, "png", 1472, 1},
                                         Limit{3000, 2, "png", 1472, 1}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// A photo that compresses badly, so that reading it twice shows beside its header's first bytes;
// with alpha, its transparent part sets premultiplied apart from straight colour.
cv::Mat noisyPhoto(int width, int height, bool alpha) {
  cv::Mat bgra(height, width, CV_8UC4);
  cv::randu(bgra, cv::Scalar::all(0), cv::Scalar::all(256));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bgra.at<cv::Vec4b>(y, x)[3] = alpha ? std::uint8_t(x * 255 / width) : 255;
  return bgra;
}

// What a call read of picture files and how many it decoded, on this thread.
struct Reads {
  std::uint64_t bytes = 0, decodes = 0;
};

template <typename Call>
Reads readsOf(Call call) {
  const Reads before{imageio::detail::bytesReadOnThisThread(), imageio::detail::decodesOnThisThread()};
  call();
  return {imageio::detail::bytesReadOnThisThread() - before.bytes, imageio::detail::decodesOnThisThread() - before.decodes};
}

struct Once {
  const char* name;
  int width, height;
  const char* type;
  bool alpha;
};

void PrintTo(const Once& o, std::ostream* os) { *os << o.name; }

class FocusImportOnce : public FocusImport, public testing::WithParamInterface<Once> {};

TEST_P(FocusImportOnce, ReadsAndDecodesThePhotoOnceForEveryPart) {
  const Once& p = GetParam();
  const auto path = dir / (std::string("photo.") + p.type);
  writePhoto(path, noisyPhoto(p.width, p.height, p.alpha), p.type);
  const std::uint64_t size = std::filesystem::file_size(path);

  // The import also sets the document's background picture, which is read and decoded apart.
  const Reads background = readsOf([&] { Doc_SetBackground(doc, "mat-background.png", 1, 1); });
  const Reads import = readsOf([&] { ASSERT_EQ(engine->importImage(path.string()), 0); });
  EXPECT_EQ(import.decodes - background.decodes, 1u);
  // The whole file once, and the first bytes its header was judged from.
  EXPECT_LE(import.bytes - background.bytes, size + 64 * 1024);

  // The pixels are those a decode of the file the photo names gives: the photo itself, or its
  // scaled PNG copy, which is still written.
  const auto& photo = engine->photo();
  const bool limited = std::max(p.width, p.height) > 1472;
  EXPECT_EQ(photo.path, limited ? (folder() / path.filename()).string() : path.string());
  int w = 0, h = 0;
  ASSERT_EQ(GetImageInfo(photo.path.c_str(), false, &w, &h, nullptr, 1), 0);
  ASSERT_EQ(cv::Size(w, h), cv::Size(photo.width, photo.height));
  Bytes topFirst(std::size_t(w) * h * 4);
  int topFirstHeight = -h;
  ASSERT_EQ(GetImageInfo(photo.path.c_str(), false, &w, &topFirstHeight, topFirst.data(), 1), 0);
  ASSERT_TRUE(view.photo);
  EXPECT_TRUE(view.photo->pixels == topFirst);
}

INSTANTIATE_TEST_SUITE_P(Photos, FocusImportOnce,
                         testing::Values(Once{"PngWithAlphaReadFromItsFile", 1000, 700, "png", true},
                                         Once{"JpegScaledToItsCopy", 3000, 2000, "jpg", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An alert names the file as its name shows: each byte that is not part of well-formed UTF-8 as
// U+FFFD, whatever else the name holds.
TEST(ImportRefusalName, ShowsBytesThatAreNotUtf8AsReplacementCharacters) {
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"/photos/caf\xC3\xA9.jpg", "caf\u00E9.jpg"},
      {"/photos/caf\xE9.jpg", "caf\uFFFD.jpg"},
      {"\xF0\x9F\x93\xB7.png", "\U0001F4F7.png"},
      {"/a/\xC0\xAF.png", "\uFFFD\uFFFD.png"},         // an overlong "/"
      {"/a/\xED\xA0\x80.png", "\uFFFD\uFFFD\uFFFD.png"},  // a surrogate
      {"/a/\xF4\x90\x80\x80.png", "\uFFFD\uFFFD\uFFFD\uFFFD.png"},  // past U+10FFFF
      {"/a/x.png\xE2\x82", "x.png\uFFFD\uFFFD"},       // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(ImportRefusal::shownName(c.path), c.shown) << c.path;
}

TEST_F(FocusImport, TheSameNameAgainReplacesTheCopy) {
  test::TempDir other;
  writePhoto(dir / "a.png", gradient(1600, 1000, 1), "png");
  writePhoto(other / "a.png", gradient(1000, 1600, 2), "png");
  ASSERT_EQ(engine->importImage((dir / "a.png").string()), 0);
  ASSERT_EQ(engine->importImage((other / "a.png").string()), 0);
  imageio::Image copy;
  ASSERT_TRUE(imageio::readImage((folder() / "a.png").string(), copy));
  EXPECT_EQ(cv::Size(copy.width, copy.height), cv::Size(920, 1472));
  // Nothing else in the folder: no temporary file left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 1);

  // Re-importing the copy itself reads it whole before replacing it.
  writePhoto(folder() / "big.png", gradient(1600, 1200, 3), "png");
  ASSERT_EQ(engine->importImage((folder() / "big.png").string()), 0);
  ASSERT_TRUE(imageio::readImage((folder() / "big.png").string(), copy));
  EXPECT_EQ(cv::Size(copy.width, copy.height), cv::Size(1472, 1104));
}

TEST_F(FocusImport, BuildsTheLayersOverTheOldBottomOne) {
  while (Doc_Layer_GetCount(doc) < 5) Doc_Layer_AddPaint(doc, Doc_Layer_GetCount(doc));
  const int bottom = Doc_Layer_GetIDByOrder(doc, 0);
  writePhoto(dir / "p.png", gradient(1472, 981, 4), "png");
  ASSERT_EQ(engine->importImage((dir / "p.png").string()), 0);

  const auto& photo = engine->photo();
  EXPECT_EQ(layerIDs(doc), (std::vector<int>{bottom, photo.imageLayerID, photo.levelLayerID, photo.scribbleLayerID}));
  EXPECT_FALSE(Doc_Layer_IsVisible(doc, bottom));
  EXPECT_EQ(Doc_Layer_GetType(doc, photo.imageLayerID), DOC_LAYER_IMAGE);
  EXPECT_EQ(Doc_Layer_GetAlpha(doc, photo.levelLayerID), 200);
  EXPECT_EQ(Doc_Layer_GetAlpha(doc, photo.scribbleLayerID), 200);
  char background[DOC_STRING_MAX] = {};
  Doc_GetBackground(doc, background);
  EXPECT_STREQ(background, "mat-background.png");

  // The photo's centre lies under the scribble view's centre.
  const FocusRect inView = engine->getImageRectInView();
  EXPECT_NEAR(inView.x + inView.width / 2, 564 / 2.0, 1.0);
  EXPECT_NEAR(inView.y + inView.height / 2, 680 / 2.0, 1.0);
  EXPECT_EQ(view.imageRect, inView);
  EXPECT_EQ(host->imageRect, inView);

  // The result view: photo as cut-out and background, OneCut, type 1 shown, metrics 2.
  ASSERT_FALSE(view.images.empty());
  EXPECT_EQ(view.images.back(), view.photo);
  EXPECT_EQ(view.photo->width, 1472);
  EXPECT_EQ(view.cutAlgorithm, 2);
  EXPECT_EQ(view.blurTypeShown, 1);
  EXPECT_EQ(view.metrics, 2);
  EXPECT_EQ(engine->getBlurType(), 1);
  EXPECT_EQ(engine->getBlurMode(), 0);
}

TEST_F(FocusImport, CutRectangleIsTheMiddleTwoThirdsAndTheMarkerMeasuresBack) {
  writePhoto(dir / "p.png", gradient(1472, 981, 5), "png");
  ASSERT_EQ(engine->importImage((dir / "p.png").string()), 0);
  const FocusRect cut = engine->grabcutRectInImage();
  EXPECT_DOUBLE_EQ(cut.x, 1472 / 6.0);
  EXPECT_DOUBLE_EQ(cut.y, 163.5);
  EXPECT_DOUBLE_EQ(cut.width, 2 * 1472 / 3.0);
  EXPECT_DOUBLE_EQ(cut.height, 654);

  // The marker covers the middle two thirds of the photo in the view.
  const FocusRect inView = engine->getImageRectInView();
  EXPECT_NEAR(marker.rect.x, inView.x + inView.width / 6, 1.0);
  EXPECT_NEAR(marker.rect.width, inView.width * 2 / 3, 1.0);
  EXPECT_NEAR(marker.rect.height, inView.height * 2 / 3, 1.0);

  for (const float scale : {0.5f, 1.0f, 2.7f}) {
    engine->changeCanvasScale(scale);
    ASSERT_FLOAT_EQ(engine->getCanvasScale(), scale);
    const FocusRect measured = engine->getGrabCutWithRect();
    EXPECT_NEAR(measured.x, cut.x, 1.0) << scale;
    EXPECT_NEAR(measured.y, cut.y, 1.0) << scale;
    EXPECT_NEAR(measured.width, cut.width, 1.0) << scale;
    EXPECT_NEAR(measured.height, cut.height, 1.0) << scale;
  }
}

TEST_F(FocusImport, FailuresLeaveTheDocumentAsItWas) {
  Doc_Layer_AddPaint(doc, Doc_Layer_GetCount(doc));
  const std::vector<int> before = layerIDs(doc);

  writePhoto(dir / "whole.png", gradient(640, 480, 6), "png");
  Bytes png = fileBytes(dir / "whole.png");
  png.resize(png.size() / 2);
  fixtures::writeBytes(dir / "half.png", png);
  fixtures::writeBytes(dir / "huge.png", fixtures::pngHeaderOnly(20000, 20000));
  writePhoto(dir / "big.png", gradient(2000, 1500, 6), "png");

  struct Case {
    const char* name;
    bool refuseFolder;
  };
  for (const Case c : {Case{"half.png", false}, Case{"huge.png", false}, Case{"missing.png", false},
                       Case{"big.png", true}}) {
    host->refuseFolder = c.refuseFolder;
    const auto start = test::processCpuTime();
    EXPECT_EQ(engine->importImage((dir / c.name).string()), -1) << c.name;
    // The header's size is refused before any decoding.
    if (std::string(c.name) == "huge.png") {
      EXPECT_LT(test::processCpuTime() - start, std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(engine->getImageFilePath().empty()) << c.name;
    EXPECT_EQ(layerIDs(doc), before) << c.name;
    EXPECT_TRUE(Doc_Layer_IsVisible(doc, before.back())) << c.name;
  }
}

TEST_F(FocusImport, ExifOrientationTurnsThePhoto) {
  cv::Mat bgr(30, 40, CV_8UC3, cv::Scalar(40, 90, 200));
  fixtures::writeBytes(dir / "turned.jpg", fixtures::jpegWithOrientation(bgr, 6));
  ASSERT_EQ(engine->importImage((dir / "turned.jpg").string()), 0);
  const auto& photo = engine->photo();
  EXPECT_EQ(cv::Size(photo.width, photo.height), cv::Size(30, 40));
  EXPECT_EQ(cv::Size(photo.smallWidth, photo.smallHeight), cv::Size(30, 40));
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetBoundRect(doc, photo.imageLayerID, &x, &y, &w, &h);
  EXPECT_EQ(cv::Size(w, h), cv::Size(30, 40));
}

TEST_F(FocusImport, ReleaseRemovesTheWorkingFolderOnly) {
  writePhoto(dir / "big.jpg", gradient(3000, 2000, 8), "jpg");
  ASSERT_EQ(engine->importImage((dir / "big.jpg").string()), 0);
  std::ofstream(privateTemp / "keep.txt") << "x";
  ASSERT_TRUE(std::filesystem::is_directory(folder()));
  engine.reset();
  EXPECT_FALSE(std::filesystem::exists(folder()));
  EXPECT_TRUE(std::filesystem::exists(privateTemp / "keep.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "big.jpg"));
}

}  // namespace
}  // namespace focustest
