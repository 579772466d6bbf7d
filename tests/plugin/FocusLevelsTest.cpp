// Blur levels: level masks from painted strokes, regions, the level map and the radius maps.
#include <opencv2/imgproc.hpp>

#include <limits>
#include <random>

#include "BlurLevelMap.h"
#include "FocusEngineFixture.h"

namespace focustest {
namespace {

std::set<int> valuesOf(const cv::Mat& map) {
  std::set<int> values;
  for (auto it = map.begin<std::uint8_t>(); it != map.end<std::uint8_t>(); ++it) values.insert(*it);
  return values;
}

// ---- plain computations -------------------------------------------------------------------------

TEST(FocusLevels, LevelMaskReadsRedThroughItsNeighboursAndTurnsRows) {
  // Bottom row first as read back: six rows of the blur tools' colours, then a row of red 0 with a
  // lone red 17 (Q 5 too) in its middle, then a row of red 0 with a transparent pixel.
  const int reds[] = {255, 204, 153, 102, 51, 0};
  const int w = 5, h = 8;
  std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4, 0);
  auto put = [&](int x, int yBottomFirst, int red, int alpha) {
    std::uint8_t* p = &rgba[(std::size_t(yBottomFirst) * w + x) * 4];
    p[0] = std::uint8_t(red);
    p[3] = std::uint8_t(alpha);
  };
  for (int x = 0; x < w; ++x) {
    for (int row = 0; row < 6; ++row) put(x, row, reds[row], 255);
    put(x, 6, x == 2 ? 17 : 0, 255);
    put(x, 7, 0, x == 4 ? 0 : 255);
  }
  const cv::Mat mask = BlurLevelMap::levelMask(rgba.data(), w, h, {});
  // Top row first: the read-back's last row comes first.
  EXPECT_EQ(mask.at<std::uint8_t>(0, 4), 0) << "transparent";
  EXPECT_EQ(mask.at<std::uint8_t>(0, 3), 6);
  EXPECT_EQ(mask.at<std::uint8_t>(1, 2), 0) << "a red no neighbour shares";
  EXPECT_EQ(mask.at<std::uint8_t>(1, 1), 6);
  const int expected[] = {0, 2, 3, 4, 5, 6};  // Q + 1; 0x0000FF counts as unpainted
  for (int row = 0; row < 6; ++row)
    for (int x = 0; x < w; ++x) EXPECT_EQ(mask.at<std::uint8_t>(7 - row, x), expected[row]) << "red " << reds[row];
  EXPECT_TRUE(BlurLevelMap::levelMask(rgba.data(), w, h, [] { return true; }).empty());
}

// Region 1 left of a vertical line, region 2 right of it; a line `width` columns wide.
cv::Mat twoRegions(int lineWidth) {
  cv::Mat markers(10, 21, CV_32SC1, cv::Scalar(1));
  const int first = 10 - lineWidth / 2;
  markers.colRange(first + lineWidth, 21).setTo(2);
  markers.colRange(first, first + lineWidth).setTo(-1);
  return markers;
}

TEST(FocusLevels, LinesTakeTheMeanOfTheirRegionsAndTheDilationLeansIntoLevelOne) {
  BlurLevelMap::RegionLevels levels{{}, {2}, {6}};  // mask values: levels 1 and 5
  const cv::Mat mask(10, 21, CV_8UC1, cv::Scalar(0));

  const cv::Mat thin = BlurLevelMap::fillLevels(twoRegions(1), levels, mask, {});
  // Line (column 10) = (1 + 5) / 2 = 3; the dilation moves the border one pixel to the left.
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(thin.at<std::uint8_t>(y, 8), 1);
    EXPECT_EQ(thin.at<std::uint8_t>(y, 9), 3);
    EXPECT_EQ(thin.at<std::uint8_t>(y, 10), 5);
    EXPECT_EQ(thin.at<std::uint8_t>(y, 11), 5);
  }
  // In a band seven wide the middle pixel's four distance-3 neighbours are lines: it keeps 4,
  // which its left neighbour shows after the dilation.
  const cv::Mat wide = BlurLevelMap::fillLevels(twoRegions(7), levels, mask, {});
  EXPECT_EQ(wide.at<std::uint8_t>(5, 6), 1);
  EXPECT_EQ(wide.at<std::uint8_t>(5, 9), 4);
  EXPECT_EQ(wide.at<std::uint8_t>(5, 10), 5);
}

TEST(FocusLevels, OneRegionCoversTheFrameTheWatershedMarks) {
  // What the watershed gives for one stroke: one region, the image's frame -1.
  cv::Mat markers(24, 32, CV_32SC1, cv::Scalar(1));
  cv::rectangle(markers, cv::Rect(0, 0, 32, 24), cv::Scalar(-1));
  cv::Mat mask(24, 32, CV_8UC1, cv::Scalar(0));
  mask(cv::Rect(10, 5, 3, 12)).setTo(3);  // level 2
  BlurLevelMap map;
  ASSERT_TRUE(map.build(markers, mask, 1, cv::Size(32, 24), {}));
  EXPECT_EQ(valuesOf(map.levels()), (std::set<int>{2}));
  // Without any level painted the map is 5 at the working size, whatever the markers' size.
  ASSERT_TRUE(map.build(markers, cv::Mat(24, 32, CV_8UC1, cv::Scalar(0)), 1, cv::Size(16, 12), {}));
  EXPECT_EQ(map.levels().size(), cv::Size(16, 12));
  EXPECT_EQ(valuesOf(map.levels()), (std::set<int>{5}));
  // A stopped build keeps the map it had.
  EXPECT_FALSE(map.build(markers, mask, 1, cv::Size(32, 24), [] { return true; }));
  EXPECT_EQ(valuesOf(map.levels()), (std::set<int>{5}));
}

TEST(FocusLevels, SeveralLevelsInARegionFollowTheNearestStrokeEdge) {
  const int w = 64, h = 48;
  const cv::Mat markers(h, w, CV_32SC1, cv::Scalar(1));
  cv::Mat mask(h, w, CV_8UC1, cv::Scalar(0));
  cv::rectangle(mask, cv::Rect(5, 8, 12, 20), cv::Scalar(2), cv::FILLED);  // level 1
  cv::circle(mask, cv::Point(44, 30), 7, cv::Scalar(5), cv::FILLED);       // level 4
  cv::line(mask, cv::Point(20, 44), cv::Point(60, 40), cv::Scalar(5), 2);
  cv::Mat levels(h, w, CV_8UC1, cv::Scalar(9));
  BlurLevelMap::getBlurLevelInAreaMoreLevels(1, markers, mask, levels, {});

  std::vector<cv::Point> edges;
  auto unpainted = [&](int x, int y) { return x >= 0 && x < w && y >= 0 && y < h && mask.at<std::uint8_t>(y, x) == 0; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (mask.at<std::uint8_t>(y, x) >= 2 &&
          (unpainted(x + 1, y) || unpainted(x - 1, y) || unpainted(x, y + 1) || unpainted(x, y - 1)))
        edges.push_back({x, y});
  int checked = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int own = mask.at<std::uint8_t>(y, x);
      if (own != 0) {
        EXPECT_EQ(levels.at<std::uint8_t>(y, x), own - 1);
        continue;
      }
      int best = std::numeric_limits<int>::max();
      std::set<int> nearest;
      for (const cv::Point& e : edges) {
        const int d = (e.x - x) * (e.x - x) + (e.y - y) * (e.y - y);
        if (d < best) nearest.clear();
        if (d <= best) {
          best = d;
          nearest.insert(mask.at<std::uint8_t>(e) - 1);
        }
      }
      if (nearest.size() != 1) continue;  // a tie between levels
      EXPECT_EQ(levels.at<std::uint8_t>(y, x), *nearest.begin()) << x << "," << y;
      ++checked;
    }
  EXPECT_GT(checked, w * h / 2);
}

TEST(FocusLevels, RadiusMapsScaleLevelsByTheMetrics) {
  cv::Mat levels(4, 6, CV_8UC1, cv::Scalar(5));
  levels.colRange(0, 3).setTo(4);
  struct Case {
    int metrics, four, five;
  };
  // Level 5 is ⌊(5 × k) × 1.2⌋; values above 255 stay 255.
  for (const Case c : {Case{2, 8, 12}, Case{3, 12, 18}, Case{9, 36, 54}, Case{50, 200, 255}}) {
    std::vector<std::uint8_t> map(6 * 4, 0);
    BlurLevelMap::radiusMap(levels, c.metrics, map.data(), 6, 4);
    EXPECT_EQ(map[0], c.four) << c.metrics;
    EXPECT_EQ(map[5], c.five) << c.metrics;
  }
}

TEST(FocusLevels, ResizeMaskTakesOneFactorAndClampsColumns) {
  cv::Mat source(1006, 1472, CV_32SC1);
  for (int y = 0; y < source.rows; ++y)
    for (int x = 0; x < source.cols; ++x) source.at<int>(y, x) = x;
  cv::Mat destination(218, 320, CV_32SC1, cv::Scalar(-7));
  BlurLevelMap::resizeMask(source, destination);
  double lowest = 0, highest = 0;
  cv::minMaxLoc(destination, &lowest, &highest);
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 1471);
  EXPECT_EQ(destination.at<int>(0, 319), 1471);       // 319 × 1006/218 lies beyond the last
  EXPECT_EQ(destination.at<int>(0, 100), int(100 * (1006.0f / 218.0f)));

  cv::Mat floats(218, 320, CV_32FC1, cv::Scalar(-7));
  BlurLevelMap::resizeMask(cv::Mat(1006, 1472, CV_32FC1, cv::Scalar(1)), floats);
  EXPECT_EQ(floats.at<float>(0, 0), -7) << "other element types are left alone";
}

TEST(FocusLevels, OutlinesAreYellowLinesWidened) {
  cv::Mat markers(9, 9, CV_32SC1, cv::Scalar(1));
  markers.at<int>(4, 4) = -1;
  const SharedFocusImage thin = BlurLevelMap::outlines(markers, false);
  const SharedFocusImage wide = BlurLevelMap::outlines(markers, true);
  auto pixel = [](const SharedFocusImage& img, int x, int y) {
    const std::uint8_t* p = &img->pixels[(std::size_t(y) * img->width + x) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(thin, 4, 4), (std::array<int, 4>{255, 255, 0, 255}));
  EXPECT_EQ(pixel(thin, 3, 3), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(wide, 3, 3), (std::array<int, 4>{255, 255, 0, 255}));
  EXPECT_EQ(pixel(wide, 2, 2), (std::array<int, 4>{0, 0, 0, 0}));
}

// ---- through the document -----------------------------------------------------------------------

class FocusLevelsPainted : public FocusEngineTest {
 protected:
  void SetUp() override {
    FocusEngineTest::SetUp();
    ASSERT_EQ(importCutPhoto(640, 480), 0);
    engine->setBlurMode(2);
    // The import painted blur type 1; start from an empty level layer.
    engine->clearScribble();
    ASSERT_TRUE(settle());
  }
  cv::Mat levelsAfter(const std::function<void()>& paint) {
    paint();
    engine->watershedSegmentation(true);
    EXPECT_TRUE(settle());
    return engine->blurLevelMap().levels();
  }
  std::vector<cv::Point> vertical(int x) { return {{x, 60}, {x, 200}, {x, 420}}; }
};

TEST_F(FocusLevelsPainted, NothingPaintedIsLevelFiveEverywhere) {
  const cv::Mat levels = engine->blurLevelMap().levels();
  ASSERT_EQ(levels.size(), cv::Size(320, 240));
  EXPECT_EQ(valuesOf(levels), (std::set<int>{5}));
  std::vector<std::uint8_t> radius(640 * 480, 0);
  engine->getBlurRadius(2, radius.data());
  EXPECT_EQ(std::set<int>(radius.begin(), radius.end()), (std::set<int>{12}));
  EXPECT_EQ(view.fullBlurs, 1);  // the chain 8, 9, 6, 7 reached the result view's blur
}

TEST_F(FocusLevelsPainted, OneStrokeFloodsThePhoto) {
  EXPECT_EQ(valuesOf(levelsAfter([&] { strokeThroughFacade(0xFFCC99, vertical(300)); })), (std::set<int>{2}));
}

TEST_F(FocusLevelsPainted, TheFirstLevelColourCountsAsUnpainted) {
  EXPECT_EQ(valuesOf(levelsAfter([&] { strokeThroughFacade(0x0000FF, vertical(300)); })), (std::set<int>{5}));
}

TEST_F(FocusLevelsPainted, TwoFarStrokesMakeTwoRegions) {
  const cv::Mat levels = levelsAfter([&] {
    strokeThroughFacade(0xFFF6CC, vertical(60));
    strokeThroughFacade(0x6F3500, vertical(580));
  });
  EXPECT_EQ(levels.at<std::uint8_t>(100, 30), 1);
  EXPECT_EQ(levels.at<std::uint8_t>(100, 290), 5);
  const std::set<int> values = valuesOf(levels);
  EXPECT_EQ(*values.begin(), 1);
  EXPECT_EQ(*values.rbegin(), 5);
  // The full-size job also made the outlines: yellow lines at the photo's size.
  const SharedFocusImage outlines = engine->contourImage();
  ASSERT_NE(outlines, nullptr);
  EXPECT_EQ(cv::Size(outlines->width, outlines->height), cv::Size(640, 480));
  std::size_t yellow = 0;
  for (std::size_t i = 0; i < outlines->pixels.size(); i += 4) yellow += outlines->pixels[i + 3] == 255;
  EXPECT_GT(yellow, 480u);
}

}  // namespace
}  // namespace focustest
