/*
 * Drives CMovingBackgroundTexture over a 2048² display texture whose pixel 1024 is the canvas
 * origin. The tests cover the white fill at first, tiled and centred pictures under a ratio, the
 * decode limit on large pictures, refused ratios and names, the "null" name, a bundled resource,
 * the state restored from logged events, and drawing to a window and into a target. Each test
 * opens a fresh document in a temporary folder and writes its pictures there as PNGs. It then
 * reads the texture back, with rows counted from the bottom, and checks single pixels or whole
 * images.
 */
#include "MovingBackgroundTexture.h"

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "Database.h"
#include "DocGLTest.h"
#include "ImageToBuffer.h"
#include "TempDir.h"

namespace {

using Rgba = std::array<uint8_t, 4>;

constexpr int kCanvas = 2048;
constexpr Rgba kWhite = {255, 255, 255, 255}, kBlue = {0, 0, 255, 255}, kRed = {255, 0, 0, 255};

// A 2048² canvas viewed whole, on a document in a temporary folder.
class Background : public DocGLTest {
 protected:
  // A document that fails to open stops the test here, before any background is made on it.
  void SetUp() override {
    DocGLTest::SetUp();
    database = std::make_unique<CDatabase>((dir / "doc.skdb").string());
    ASSERT_TRUE(database->IsOpen());
  }
  void TearDown() override {
    database.reset();
    DocGLTest::TearDown();
  }

  // Each call makes a new background that reads the document's logged events, which is how the
  // opening tests see what logEvent wrote before it.
  std::unique_ptr<CMovingBackgroundTexture> make() {
    return std::make_unique<CMovingBackgroundTexture>(database.get(), kCanvas, kCanvas, -1024,
                                                      -1024, 2048, 2048, -1);
  }
  // SetBackground, and the picture shown once it has been decoded.
  static int set(CMovingBackgroundTexture& background, const std::string& name, bool fromResource,
                 bool tiled) {
    // SetBackground can return while the picture is still on its way; WaitForPicture holds until
    // the decode ends, so the pixels read next show the new picture.
    const int result = background.SetBackground(name, fromResource, tiled);
    background.WaitForPicture();
    return result;
  }

  // A PNG of one colour with an optional block of another at its top-left; its path.
  std::string picture(const std::string& name, int w, int h, Rgba colour, int block = 0,
                      Rgba blockColour = kBlue) {
    // OpenCV keeps channels as BGRA, so red and blue swap on the way in.
    const auto bgra = [](Rgba c) { return cv::Scalar(c[2], c[1], c[0], c[3]); };
    cv::Mat image(h, w, CV_8UC4, bgra(colour));
    if (block > 0) cv::rectangle(image, cv::Rect(0, 0, block, block), bgra(blockColour), cv::FILLED);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(cv::imwrite(path, image, {cv::IMWRITE_PNG_COMPRESSION, 1}));
    return path;
  }

  // The display texture's pixel at (x, y) from its top-left.
  static Rgba fromTop(const std::vector<uint8_t>& px, int x, int y) {
    // Rows in px count from the bottom, so y = 0 from the top is row 2047.
    return pixelAt(px, kCanvas, x, kCanvas - 1 - y);
  }

  void logEvent(int eventClass, const std::string& name, float para2, float para3) {
    myeventinfo event;
    // Pre-increment numbers the events 1, 2, 3 in the order they are logged, and the opening tests
    // rely on that order to find the newest.
    event.EventIndex = ++eventIndex;
    event.EventClass = eventClass;
    event.Para2 = para2;
    event.Para3 = para3;
    event.FileName = name;
    ASSERT_EQ(database->AddEvent(event), 0);
  }

  test::TempDir dir;
  std::unique_ptr<CDatabase> database;
  int eventIndex = 0;
};

TEST_F(Background, NewDocumentIsOpaqueWhiteAtRatioOne) {
  auto background = make();
  EXPECT_EQ(read(*background->GetDisplayTexture()), solid(kCanvas, kCanvas, kWhite));
  EXPECT_EQ(background->GetRatio(), 1.0f);
  EXPECT_EQ(background->GetCommittedRatio(), 1.0f);
  EXPECT_EQ(background->GetImageName(), "");
  EXPECT_FALSE(background->HasImage());
}

TEST_F(Background, TiledPictureRepeatsFromTheCanvasOrigin) {
  auto background = make();
  ASSERT_EQ(set(*background, picture("tile.png", 100, 100, kRed, 10), false, true), 0);
  EXPECT_EQ(background->GetImageName(), (dir / "tile.png").string());
  EXPECT_TRUE(background->IsTiled());
  EXPECT_FALSE(background->IsFromResource());
  const std::vector<uint8_t> px = read(*background->GetDisplayTexture());
  // Tiles lie at multiples of 100 canvas pixels; the canvas origin is texture pixel 1024.
  const auto inside = [](int x, int y) { return x >= 0 && y >= 0 && x < kCanvas && y < kCanvas; };
  // i from -11 to 10 reaches the tiles just past each edge. i = -10 starts at x = 24, and i = 10
  // starts at 2024, where only the 10-pixel blue block still fits. For i = -11 the checked points
  // fall below 0 and are skipped.
  for (int i : {-11, -10, -1, 0, 1, 9, 10}) {
    for (int j : {-11, 0, 9, 10}) {
      const int x = 1024 + 100 * i, y = 1024 + 100 * j;
      if (inside(x, y)) {
        EXPECT_EQ(fromTop(px, x + 5, y + 5), kBlue) << i << ", " << j;
      }
      if (inside(x + 50, y + 50)) {
        EXPECT_EQ(fromTop(px, x + 50, y + 50), kRed) << i << ", " << j;
      }
    }
  }
  // The view's edges are covered too.
  EXPECT_EQ(fromTop(px, 0, 0), kRed);
  EXPECT_EQ(fromTop(px, 2047, 2047), kRed);
  EXPECT_EQ(fromTop(px, 2047 - 23 + 5, 2047 - 23 + 5), kBlue);  // the tile at canvas 1000

  // At half the ratio the tiles halve, still from the origin.
  ASSERT_EQ(background->SetRatio(0.5f), 0);
  const std::vector<uint8_t> half = read(*background->GetDisplayTexture());
  // At ratio 0.5 the tiles are 50 pixels and the blue block 5, so the tile starting at texture
  // (1074, 974) from the top is blue at +2 and red at +7.
  EXPECT_EQ(fromTop(half, 1024 + 50 + 2, 1024 - 50 + 2), kBlue);
  EXPECT_EQ(fromTop(half, 1024 + 50 + 7, 1024 - 50 + 2), kRed);
}

TEST_F(Background, CentredPictureScalesAboutTheCanvasOrigin) {
  auto background = make();
  ASSERT_EQ(background->SetRatio(0.5f), 0);
  // At ratio 0.5 the 400 × 200 picture covers 200 × 100 texture pixels centred on 1024: x runs
  // from 924 to 1123 and y from 974 to 1073. The checks test each edge from inside and one pixel
  // past it.
  ASSERT_EQ(set(*background, picture("wide.png", 400, 200, kBlue), false, false), 0);
  const std::vector<uint8_t> px = read(*background->GetDisplayTexture());
  // (924, 974, 200, 100) on white.
  EXPECT_EQ(fromTop(px, 924, 974), kBlue);
  EXPECT_EQ(fromTop(px, 1123, 1073), kBlue);
  EXPECT_EQ(fromTop(px, 923, 974), kWhite);
  EXPECT_EQ(fromTop(px, 924, 973), kWhite);
  EXPECT_EQ(fromTop(px, 1124, 1073), kWhite);
  EXPECT_EQ(fromTop(px, 1123, 1074), kWhite);
}

TEST_F(Background, LargePicturesAreDecodedWithinTheLimit) {
  struct Case {
    int w, h, decodedW, decodedH;
  };
  // Sides scale by 2048 over the longer side: 4000 × 1000 gives 2048 × 512, and 1 × 5000 gives a
  // height of 2048 and a width of 0.41, which is kept at 1.
  const Case cases[] = {{4000, 1000, 2048, 512},
                        {1000, 4000, 512, 2048},
                        {2048, 2048, 2048, 2048},
                        {1, 5000, 1, 2048}};  // a side never scales to nothing
  auto background = make();
  for (const Case& c : cases) {
    const std::string path = picture("big.png", c.w, c.h, kBlue);
    ASSERT_EQ(set(*background, path, false, false), 0) << c.w << "x" << c.h;
    EXPECT_EQ(background->GetImageWidth(), c.decodedW) << c.w << "x" << c.h;
    EXPECT_EQ(background->GetImageHeight(), c.decodedH) << c.w << "x" << c.h;
  }
}

TEST_F(Background, RefusedRatiosChangeNothing) {
  auto background = make();
  ASSERT_EQ(background->SetRatio(0.75f), 0);  // no picture: only the ratio changes
  EXPECT_EQ(read(*background->GetDisplayTexture()), solid(kCanvas, kCanvas, kWhite));
  ASSERT_EQ(background->SetCommittedRatio(0.75f), 0);
  // Each of zero, negative, NaN and infinite ratios fails with -1 from both setters and leaves
  // both ratios at 0.75, which were set separately above.
  for (float ratio : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(background->SetRatio(ratio), -1) << ratio;
    EXPECT_EQ(background->SetCommittedRatio(ratio), -1) << ratio;
    EXPECT_EQ(background->GetRatio(), 0.75f);
    EXPECT_EQ(background->GetCommittedRatio(), 0.75f);
  }
}

TEST_F(Background, TilesBelowOnePixelLeaveTheFill) {
  auto background = make();
  ASSERT_EQ(set(*background, picture("tile.png", 100, 100, kBlue), false, true), 0);
  // A 100-pixel tile at ratio 0.001 would span 0.1 texture pixels, so nothing is drawn over the
  // white fill.
  ASSERT_EQ(background->SetRatio(0.001f), 0);
  EXPECT_EQ(read(*background->GetDisplayTexture()), solid(kCanvas, kCanvas, kWhite));
}

TEST_F(Background, UnreadablePictureKeepsTheOldOne) {
  auto background = make();
  const std::string tile = picture("tile.png", 100, 100, kRed, 10);
  ASSERT_EQ(set(*background, tile, false, true), 0);
  const std::vector<uint8_t> before = read(*background->GetDisplayTexture());
  const std::string fifo = (dir / "fifo.png").string();
  // A FIFO exists as a path, but opening it for reading waits for a writer.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  { std::ofstream(dir / "broken.png") << "not a picture"; }

  struct Case {
    std::string name;
    bool fromResource;
  };
  // Each case is refused at once with -1: a missing file, text named .png, a FIFO, a folder, a
  // resource name climbing out with "..", a full path given as a resource name, an empty name, and
  // a 10-character name with a NUL after tile.png.
  const Case cases[] = {
      {(dir / "missing.png").string(), false},
      {(dir / "broken.png").string(), false},
      {fifo, false},                 // would block a reader
      {dir.path().string(), false},  // a folder
      {"../x.png", true},
      {tile, true},  // a path is no resource name
      {"", false},
      {std::string("tile.png\0x", 10), false},
  };
  for (const Case& c : cases) {
    // The checks follow the call at once, with no wait. The refusal must leave the name, the
    // flags, the image and every pixel as the tiled picture left them.
    EXPECT_EQ(background->SetBackground(c.name, c.fromResource, false), -1) << c.name;
    EXPECT_EQ(background->GetImageName(), tile);
    EXPECT_TRUE(background->IsTiled());
    EXPECT_FALSE(background->IsFromResource());
    EXPECT_TRUE(background->HasImage());
  }
  EXPECT_EQ(read(*background->GetDisplayTexture()), before);
}

TEST_F(Background, NullRemovesThePicture) {
  auto background = make();
  ASSERT_EQ(set(*background, picture("tile.png", 100, 100, kRed), false, true), 0);
  ASSERT_TRUE(background->HasImage());
  // The "null" name clears the picture. It is kept as the image name, tiling goes off and the
  // white fill shows again.
  ASSERT_EQ(background->SetBackground("null", false, false), 0);
  EXPECT_FALSE(background->HasImage());
  EXPECT_EQ(background->GetImageName(), "null");
  EXPECT_FALSE(background->IsTiled());
  EXPECT_EQ(read(*background->GetDisplayTexture()), solid(kCanvas, kCanvas, kWhite));

  // A picture still on its way goes too.
  ASSERT_EQ(background->SetBackground(picture("blue.png", 100, 100, kBlue), false, true), 0);
  // The blue picture was set without waiting, so "null" must stop its load at once. The decode
  // still finishing must not bring the picture back after WaitForPicture.
  ASSERT_EQ(background->SetBackground("null", false, false), 0);
  EXPECT_FALSE(background->IsLoading());
  background->WaitForPicture();
  EXPECT_FALSE(background->HasImage());
  EXPECT_EQ(read(*background->GetDisplayTexture()), solid(kCanvas, kCanvas, kWhite));
}

TEST_F(Background, BundleMatteTilesUpright) {
  auto background = make();
  // No WaitForPicture here: the bundled picture's width is read right after SetBackground returns.
  ASSERT_EQ(background->SetBackground("mat-background.png", true, true), 0);
  EXPECT_TRUE(background->IsFromResource());
  const int side = background->GetImageWidth();
  ASSERT_GT(side, 0);
  std::vector<uint8_t> tile(size_t(side) * side * 4);
  int w = side, h = -side;  // top row first
  ASSERT_EQ(GetImageInfo("mat-background.png", true, &w, &h, tile.data(), 1), 0);
  const std::vector<uint8_t> px = read(*background->GetDisplayTexture());
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // The tile starting at the canvas origin, texture pixel 1024, must match the decoded
      // resource pixel for pixel with rows from the top, so the matte is not drawn flipped.
      ASSERT_EQ(fromTop(px, 1024 + x, 1024 + y), pixelAt(tile, side, x, y)) << x << ", " << y;
    }
  }
}

TEST_F(Background, OpensWithTheNewestLoggedPictureAndRatio) {
  // Two picture events and two ratio events are logged. Only the newest of each kind counts, so
  // wide.png, centred at ratio 0.5, lands where the centred-picture test found it.
  logEvent(kSetBackgroundEventClass, picture("old.png", 100, 100, kRed), 0, 1);
  logEvent(kSetBackgroundRatioEventClass, "", 2.0f, 1.0f);
  logEvent(kSetBackgroundEventClass, picture("wide.png", 400, 200, kBlue), 0, 0);
  logEvent(kSetBackgroundRatioEventClass, "", 0.5f, 2.0f);
  auto background = make();
  background->WaitForPicture();
  EXPECT_EQ(background->GetRatio(), 0.5f);
  EXPECT_EQ(background->GetCommittedRatio(), 0.5f);
  EXPECT_EQ(background->GetImageName(), (dir / "wide.png").string());
  EXPECT_FALSE(background->IsTiled());
  const std::vector<uint8_t> px = read(*background->GetDisplayTexture());
  EXPECT_EQ(fromTop(px, 924, 974), kBlue);
  EXPECT_EQ(fromTop(px, 1123, 1073), kBlue);
  EXPECT_EQ(fromTop(px, 923, 974), kWhite);
  EXPECT_EQ(fromTop(px, 1124, 1074), kWhite);
}

TEST_F(Background, OpensAnUnreadableLoggedPictureAsItsNameAlone) {
  // SetBackground refuses a resource name with "..". The logged event still restores its name and
  // both flags, with no picture.
  logEvent(kSetBackgroundEventClass, "../gone.png", 1, 2);
  logEvent(kSetBackgroundRatioEventClass, "", 0.0f, 1.0f);  // refused: 1.0
  auto background = make();
  EXPECT_EQ(background->GetImageName(), "../gone.png");
  EXPECT_TRUE(background->IsFromResource());
  EXPECT_TRUE(background->IsTiled());
  EXPECT_FALSE(background->HasImage());
  EXPECT_EQ(background->GetRatio(), 1.0f);
  EXPECT_EQ(background->GetCommittedRatio(), 1.0f);
  EXPECT_EQ(read(*background->GetDisplayTexture()), solid(kCanvas, kCanvas, kWhite));
}

TEST_F(Background, DrawsOntoTheWindowAndIntoATarget) {
  auto background = make();
  ASSERT_EQ(background->SetRatio(0.5f), 0);
  ASSERT_EQ(set(*background, picture("wide.png", 400, 200, kBlue), false, false), 0);
  window.bind();
  window.renderContext().applyWindowProjection();
  // Clears the window to transparent black first, so a corner or the centre left undrawn fails
  // against both colours.
  const auto windowIs = [&](const std::function<void()>& draw, Rgba corner, Rgba centre) {
    window.clear(0, 0, 0, 0);
    draw();
    EXPECT_EQ(window.pixel(0, 0), corner);
    EXPECT_EQ(window.pixel(kWindowWidth - 1, kWindowHeight - 1), corner);
    EXPECT_EQ(window.pixel(kWindowWidth / 2, kWindowHeight / 2), centre);
  };
  // The picture's 200 × 100 texture pixels fill the 200 × 100 window.
  windowIs([&] { background->DisplayRect(924, 974, 1124, 1074, 0, 0, 200, 100); }, kBlue, kBlue);
  windowIs([&] { background->Display(0, 0, 200, 100); }, kBlue, kBlue);
  // The whole texture scaled into the window: white round a blue middle.
  windowIs([&] { background->DisplayRect(0, 0, 2048, 2048, 0, 0, 200, 100); }, kWhite, kBlue);

  // DrawInto must leave a target of the same 2048² size equal to the display texture, pixel for
  // pixel.
  CDisplayTexture target(kCanvas, kCanvas);
  background->DrawInto(&target);
  EXPECT_EQ(read(target), read(*background->GetDisplayTexture()));
}

}  // namespace
