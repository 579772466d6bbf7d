// The shared-sampling matting's inner steps, each on a small fixture whose values follow from the
// algorithm's own numbers: the expansion's reach, the rays' start angles, the pair energy's
// exponents, the three best tuples and the confidence of the refinement, the matte's smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "MattingFixture.h"
#include "sharedmatting.h"

// The tests' view of the steps the object keeps private.
class SharedMattingProbe {
 public:
  explicit SharedMattingProbe(SharedMatting& m) : m(m) {}

  int& trimap(int row, int col) { return m.trimapValue(row, col); }
  int& alpha(int row, int col) { return m.alphaAt(row, col); }
  void fillTrimap(int value) { std::fill(m.m_trimapValue.begin(), m.m_trimapValue.end(), value); }
  const std::vector<cv::Point>& unknown() const { return m.m_unknownPixels; }

  void expand() { m.expandKnownRegions(); }
  void castRays(int row, int col, std::vector<cv::Point>& f, std::vector<cv::Point>& b) const {
    m.castRays(row, col, f, b);
  }
  float pairEnergy(cv::Point p, cv::Point f, cv::Point b, float dF, float pF) const {
    return m.pairEnergy(p.x, p.y, f.x, f.y, b.x, b.y, dF, pF);
  }

  // An unknown pixel with its gathered pair of sample colours (rows in x, columns in y).
  void addUnknown(cv::Point p, cv::Vec3d f, cv::Vec3d b, bool found) {
    trimap(p.x, p.y) = 128;
    SharedMatting::Tuple t;
    t.foreground = f;
    t.background = b;
    t.found = found ? 1 : -1;
    m.sampleIndex(p.x, p.y) = int(m.m_tuples.size());
    m.m_tuples.push_back(t);
    m.m_unknownPixels.push_back(p);
  }
  void refine() { m.refineSamples(); }
  struct Refined {
    cv::Vec3d foreground, background;
    float alpha, confidence;
  };
  Refined refined(cv::Point p) const {
    const SharedMatting::Ftuple t = m.ftupleAt(p.x, p.y);
    return {t.foreground, t.background, t.alpha, t.confidence};
  }

  void smoothMatte() { m.smoothMatte(); }
  const cv::Mat& matte() const { return m.m_matte; }

 private:
  SharedMatting& m;
};

namespace {

// A full-size object on a photo of one colour but for the listed pixels.
void loadPhoto(SharedMatting& m, int width, int height, cv::Vec3b colour,
               std::initializer_list<std::pair<cv::Point, cv::Vec3b>> others = {}) {
  cv::Mat photo(height, width, CV_8UC3, cv::Scalar(colour[0], colour[1], colour[2]));
  for (const auto& [at, c] : others) photo.at<cv::Vec3b>(at.x, at.y) = c;  // at: row, column
  const std::vector<std::uint8_t> host = test::hostPixels(photo);
  ASSERT_EQ(m.loadImageFromMemory(host.data(), width, height, 4), 0);
}

bool contains(const std::vector<cv::Point>& points, cv::Point p) {
  return std::find(points.begin(), points.end(), p) != points.end();
}

}  // namespace

// An unknown pixel takes the label of a known one within 6 pixels whose squared colour distance
// is at most 3 × 5² = 75.
TEST(Matting, ExpansionReachesSixPixelsAndSimilarColours) {
  const struct {
    const char* what;
    cv::Point known;  // row, column
    cv::Vec3b colour;
    bool labelled;
  } cases[] = {
      {"6 to the right", {10, 16}, {90, 90, 90}, true},
      {"7 to the right", {10, 17}, {90, 90, 90}, false},
      {"in ring 6 but 6.08 away", {11, 16}, {90, 90, 90}, false},
      {"colour 75 away", {10, 13}, {95, 95, 95}, true},
      {"colour 76 away", {10, 13}, {96, 96, 92}, false},
  };
  const cv::Point p(10, 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SharedMatting m;
    loadPhoto(m, 21, 21, {90, 90, 90}, {{c.known, c.colour}});
    cv::Mat trimap(21, 21, CV_8UC1, cv::Scalar(128));
    trimap.at<uchar>(c.known.x, c.known.y) = 255;
    ASSERT_EQ(m.loadTrimapFromMemory(trimap.data, 21, 21, 1), 0);
    SharedMattingProbe probe(m);
    probe.expand();
    EXPECT_EQ(probe.trimap(p.x, p.y), c.labelled ? 255 : 128);
    EXPECT_EQ(contains(probe.unknown(), p), !c.labelled);
  }
}

// Six rays 60° apart start at ((column mod 9) + 3 (row mod 3)) × 60° / 9. Foreground from 10
// pixels out: each ray's sample is where it first gets there, in steps of 2 pixels.
TEST(Matting, RaysStartAtThePixelsOwnAngle) {
  const struct {
    cv::Point pixel;
    std::vector<cv::Point> samples;
  } cases[] = {
      {{19, 23}, {{27, 28}, {28, 19}, {20, 13}, {10, 17}, {9, 26}, {17, 32}}},  // 53.3°
      {{19, 20}, {{24, 28}, {28, 19}, {23, 11}, {13, 11}, {9, 20}, {14, 28}}},  // 33.3°
  };
  SharedMatting m;
  loadPhoto(m, 41, 41, {90, 90, 90});
  SharedMattingProbe probe(m);
  for (const auto& c : cases) {
    for (int r = 0; r < 41; ++r)
      for (int x = 0; x < 41; ++x) {
        const int dr = r - c.pixel.x, dc = x - c.pixel.y;
        probe.trimap(r, x) = dr * dr + dc * dc > 81 ? 255 : 128;
      }
    std::vector<cv::Point> foreground, background;
    probe.castRays(c.pixel.x, c.pixel.y, foreground, background);
    EXPECT_EQ(foreground, c.samples) << c.pixel;
    EXPECT_TRUE(background.empty());
  }
}

// A² N³ dF dB⁴: with α 0.5, pF 0.2 (A = 0.5), nine pixels 30 away from the line through F and B
// (N = 9 (30 / 255)²), dF 3 and dB 2.
TEST(Matting, PairEnergyWeighsItsTermsByTheirExponents) {
  SharedMatting m;
  loadPhoto(m, 7, 7, {50, 30, 0},
            {{{0, 3}, {100, 0, 0}}, {{3, 5}, {0, 0, 0}}, {{6, 0}, {120, 0, 0}}});
  SharedMattingProbe probe(m);
  EXPECT_FLOAT_EQ(probe.pairEnergy({3, 3}, {0, 3}, {3, 5}, 3.0f, 0.2f), 0.023195047f);
  // α outside -0.1 … 1.1: 1.2 and -0.2.
  EXPECT_EQ(probe.pairEnergy({6, 0}, {0, 3}, {3, 5}, 3.0f, 0.2f), 1e20f);
  EXPECT_EQ(probe.pairEnergy({6, 0}, {3, 5}, {0, 3}, 3.0f, 0.2f), 1e20f);
}

// Gray (50, 50, 50) among tuples with black backgrounds: the three whose foreground line passes
// nearest to it are averaged; a pixel without a tuple in its window gets nothing.
TEST(Matting, RefinementKeepsTheThreeBestTuplesAndItsConfidence) {
  SharedMatting m;
  loadPhoto(m, 21, 21, {50, 50, 50});
  SharedMattingProbe probe(m);
  probe.fillTrimap(0);
  const cv::Vec3d black(0, 0, 0);
  const cv::Point p(5, 5), lonely(15, 15);
  probe.addUnknown(p, {100, 100, 60}, black, true);  // the worst line
  probe.addUnknown({5, 6}, {100, 100, 100}, black, true);
  probe.addUnknown({6, 5}, {100, 100, 90}, black, true);
  probe.addUnknown({4, 5}, {100, 100, 80}, black, true);
  probe.addUnknown({5, 4}, {100, 100, 70}, black, true);
  probe.addUnknown(lonely, black, black, false);
  probe.refine();

  const SharedMattingProbe::Refined r = probe.refined(p);
  EXPECT_EQ(r.foreground, cv::Vec3d(100, 100, 90));
  EXPECT_EQ(r.background, black);
  // a = C·F / |F|² = 14500 / 28100; the distance of C from a F is 4.2182: exp(-10 × 4.2182 / 255).
  EXPECT_NEAR(r.alpha, 14500.0 / 28100.0, 1e-6);
  EXPECT_NEAR(r.confidence, 0.8475365, 1e-5);

  const SharedMattingProbe::Refined none = probe.refined(lonely);
  EXPECT_EQ(none.foreground, black);
  EXPECT_EQ(none.alpha, 0.0f);
  EXPECT_EQ(none.confidence, 1e-8f);
}

// A step edge in the alpha table, smoothed: a k × k Gaussian leaves k - 1 columns between 0 and
// 255. 3 × 3 in a working-size object; in a full-size one the odd ceil(2 √(W H / 76,800)).
TEST(Matting, MatteSmoothingKernelFollowsTheSize) {
  const struct {
    bool workingSize;
    int width, height;
    int between;
  } cases[] = {
      {true, 320, 240, 2},
      {false, 320, 240, 0},    // ceil(2) = 2, even: 1, no smoothing
      {false, 640, 480, 2},    // 4: 3
      {false, 1360, 1020, 8},  // ceil(8.5) = 9
      {false, 1472, 1104, 8},  // ceil(9.2) = 10: 9
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.workingSize ? "working " : "full ") << c.width << "x" << c.height);
    const cv::Mat photo(c.height, c.width, CV_8UC3, cv::Scalar(40, 80, 120));
    const std::vector<std::uint8_t> host = test::hostPixels(photo);
    SharedMatting m;
    if (c.workingSize)
      ASSERT_EQ(m.loadImageLowResolutionFromMemory(host.data(), c.width, c.height, 4), 0);
    else
      ASSERT_EQ(m.loadImageFromMemory(host.data(), c.width, c.height, 4), 0);
    SharedMattingProbe probe(m);
    for (int r = 0; r < c.height; ++r)
      for (int x = 0; x < c.width; ++x) probe.alpha(r, x) = x < c.width / 2 ? 0 : 255;
    probe.smoothMatte();
    const cv::Mat row = probe.matte().row(c.height / 2);
    EXPECT_EQ(cv::countNonZero(row > 0 & row < 255), c.between);
  }
}
