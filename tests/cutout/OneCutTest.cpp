/*
 * Unit tests for the OneCut helpers and their use in a cut. The tests cover colour binning, edge
 * variance, pair and bin arc capacities, binOverlap, oneCut's argument errors, and a synthetic
 * comparison with OpenCV's grabCut. pixels builds small images from colour lists. prepare computes
 * bins with 64 as the bin argument and variance with radius 1. capacities reads arc capacities
 * back from the built graph. cut runs oneCut on a copy of the labels with weights 20 and 1.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "CutFixture.h"
#include "OneCut.h"

namespace {

cv::Mat pixels(int rows, int cols, const std::vector<cv::Vec3b>& colors) {
  cv::Mat img(rows, cols, CV_8UC3);
  // Colours fill the image row-major and must hold rows·cols entries.
  for (int p = 0; p < rows * cols; ++p) img.at<cv::Vec3b>(p / cols, p % cols) = colors[std::size_t(p)];
  return img;
}

// The capacities of the arcs from node i to node j, in arc order.
std::vector<int> capacities(GraphType& g, int i, int j) {
  std::vector<int> found;
  // Walks the arcs with get_next_arc from the first arc up to first plus the arc count.
  for (GraphType::arc_id a = g.get_first_arc(); a != g.get_first_arc() + g.get_arc_num(); a = g.get_next_arc(a)) {
    int from = -1, to = -1;
    g.get_arc_ends(a, from, to);
    // Read before any maxflow, so the residual capacity is still the arc's capacity.
    if (from == i && to == j) found.push_back(g.get_rcap(a));
  }
  return found;
}

struct Prepared {
  cv::Mat bins;
  int binCount = 0;
  float variance = 0.f;
};

Prepared prepare(const cv::Mat& img) {
  Prepared p;
  computeColorBins(p.bins, img, 64, p.binCount);
  computeEdgeVariance(img, 1, p.variance);
  return p;
}

cv::Mat cut(const cv::Mat& img, const cv::Mat& labels, cv::Rect rect) {
  const Prepared p = prepare(img);
  cv::Mat mask = labels.clone();
  oneCut(img, mask, p.bins, p.binCount, p.variance, rect, 20.f, 1.f, 1);
  return mask;
}

}  // namespace

TEST(OneCut, ValuesOfBinsVarianceAndEdges) {
  {
    SCOPED_TRACE("bins in order of first appearance");
    // The first two colours land in bin 0 and the third opens bin 1. Bins are numbered in order of
    // first appearance, not by colour value.
    const cv::Mat img = pixels(1, 3, {{0, 0, 0}, {3, 3, 3}, {4, 0, 0}});
    Prepared p = prepare(img);
    EXPECT_EQ(p.binCount, 2);
    EXPECT_EQ(p.bins.at<float>(0, 0), 0.f);
    EXPECT_EQ(p.bins.at<float>(0, 1), 0.f);
    EXPECT_EQ(p.bins.at<float>(0, 2), 1.f);
  }
  {
    SCOPED_TRACE("one pixel, one bin, no pairs");
    Prepared p = prepare(pixels(1, 1, {{200, 17, 3}}));
    EXPECT_EQ(p.binCount, 1);
    EXPECT_EQ(p.bins.at<float>(0, 0), 0.f);
    EXPECT_EQ(p.variance, 0.f);
  }
  {
    SCOPED_TRACE("2x2: the first row pairs with nothing");
    Prepared p = prepare(pixels(2, 2, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {2, 0, 0}}));
    EXPECT_FLOAT_EQ(p.variance, 2.f);
  }
  {
    SCOPED_TRACE("pair weights; first-row pairs are still joined");
    const cv::Mat img = pixels(1, 3, {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}});
    const cv::Mat mask(1, 3, CV_8UC1, cv::Scalar(3));
    Prepared p = prepare(img);
    GraphType g(3 + p.binCount, 12);
    g.add_node(3 + p.binCount);
    // Equal neighbours get the full smoothness weight 20, while the pair differing by 10 in one
    // channel is weakened to 7.
    EXPECT_EQ(addSmoothnessAndBinEdges(&g, img, mask, p.bins, cv::Rect(0, 0, 3, 1), p.binCount, 50.f, 20.f, 1.f, 1), 0);
    EXPECT_EQ(capacities(g, 0, 1), std::vector<int>{7});
    EXPECT_EQ(capacities(g, 1, 0), std::vector<int>{7});
    EXPECT_EQ(capacities(g, 1, 2), std::vector<int>{20});
    EXPECT_EQ(capacities(g, 2, 1), std::vector<int>{20});
  }
  {
    SCOPED_TRACE("overlap and bin capacity");
    const cv::Mat bins(1, 8, CV_32FC1, cv::Scalar(0));
    const cv::Mat mask = (cv::Mat_<uchar>(1, 8) << 1, 3, 1, 0, 2, 0, 2, 0);
    EXPECT_EQ(binOverlap(bins, mask, 1), 3);

    const cv::Mat img(1, 14, CV_8UC3, cv::Scalar(9, 9, 9));
    const cv::Mat seven = (cv::Mat_<uchar>(1, 14) << 1, 1, 1, 3, 3, 3, 3, 0, 0, 0, 2, 2, 2, 2);
    const cv::Mat oneBin(1, 14, CV_32FC1, cv::Scalar(0));
    EXPECT_EQ(binOverlap(oneBin, seven, 1), 7);
    GraphType g(15, 40);
    g.add_node(15);
    addSmoothnessAndBinEdges(&g, img, seven, oneBin, cv::Rect(0, 0, 100, 50), 1, 50.f, 20.f, 1.f, 1);
    // All 14 pixels share one bin and get identical arcs of capacity 714 into bin node 14.
    for (int p = 0; p < 14; ++p) EXPECT_EQ(capacities(g, p, 14), std::vector<int>{714}) << p;
  }
  {
    SCOPED_TRACE("an overlap of 0 still adds its bin edges");
    const cv::Mat img(2, 3, CV_8UC3, cv::Scalar(9, 9, 9));
    const cv::Mat mask(2, 3, CV_8UC1, cv::Scalar(3));
    const cv::Mat oneBin(2, 3, CV_32FC1, cv::Scalar(0));
    GraphType g(7, 40);
    g.add_node(7);
    addSmoothnessAndBinEdges(&g, img, mask, oneBin, cv::Rect(0, 0, 3, 2), 1, 50.f, 20.f, 1.f, 1);
    // Seven pixel pairs (4 right, 3 above) and six bin edges, two arcs each.
    EXPECT_EQ(g.get_arc_num(), 2 * (7 + 6));
    for (int p = 0; p < 6; ++p) EXPECT_EQ(capacities(g, p, 6), std::vector<int>{0}) << p;
  }
}

// Each bad input must throw cv::Exception with StsBadArg, and the mask must stay byte for byte as
// it was. The function is oneCut for an empty image and checkMask otherwise.
TEST(OneCut, ValuesOfErrorsLeaveTheMaskUnchanged) {
  const cv::Mat img(4, 5, CV_8UC3, cv::Scalar(1, 2, 3));
  const Prepared p = prepare(img);
  cv::Mat badLabel(4, 5, CV_8UC1, cv::Scalar(2));
  badLabel.at<uchar>(3, 4) = 4;
  const struct {
    cv::Mat img;
    cv::Mat mask;
    const char* message;
  } cases[] = {
      {cv::Mat(), cv::Mat(4, 5, CV_8UC1, cv::Scalar(3)), "image is empty"},
      {img, cv::Mat(), "mask is empty"},
      {img, cv::Mat(4, 5, CV_8UC3, cv::Scalar(3, 3, 3)), "mask must have CV_8UC1 type"},
      {img, cv::Mat(5, 4, CV_8UC1, cv::Scalar(3)), "mask must have as many rows and cols as img"},
      {img, badLabel, "mask element value must be equelGC_BGD or GC_FGD or GC_PR_BGD or GC_PR_FGD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // A copy, so that any write is caught by comparison with c.mask.
    cv::Mat mask = c.mask.clone();
    try {
      oneCut(c.img, mask, p.bins, p.binCount, p.variance, cv::Rect(0, 0, 5, 4), 20.f, 1.f, 1);
      ADD_FAILURE() << "no error";
    } catch (const cv::Exception& e) {
      EXPECT_EQ(e.err, c.message);
      EXPECT_EQ(e.code, cv::Error::StsBadArg);
      EXPECT_EQ(e.func, std::string(c.img.empty() ? "oneCut" : "checkMask"));
    }
    EXPECT_EQ(mask.size(), c.mask.size());
    if (!mask.empty()) {
      EXPECT_EQ(cv::norm(mask, c.mask, cv::NORM_INF), 0.0);
    }
  }
}

// Without a usable variance only the terminal links decide: labels 1, 2, 3 give 1 and 0 gives 0.
TEST(OneCut, ValuesWithoutVarianceFollowTheLabels) {
  for (cv::Size size : {cv::Size(8, 8), cv::Size(16, 1)}) {
    SCOPED_TRACE(testing::Message() << size);
    const cv::Mat img(size, CV_8UC3, cv::Scalar(70, 80, 90));
    cv::Mat labels(size, CV_8UC1);
    // Labels cycle 0, 1, 2, 3 across the pixels.
    for (int p = 0; p < size.area(); ++p) labels.at<uchar>(p / size.width, p % size.width) = uchar(p % 4);
    // A uniform image has no colour differences, so its variance is 0.
    EXPECT_EQ(prepare(img).variance, 0.f);
    const cv::Mat result = cut(img, labels, cv::Rect(cv::Point(), size));
    for (int p = 0; p < size.area(); ++p)
      EXPECT_EQ(result.at<uchar>(p / size.width, p % size.width), p % 4 == 0 ? 0 : 1) << p;
  }
}

TEST(OneCut, SyntheticMatchesTheEllipseLikeIteratedGrabCut) {
  const test::CutFixture f = test::makeCutFixture(320, 240);
  // Runs from the fixture's labels and from rectangle-only labels.
  for (const cv::Mat& labels : {f.labels, test::rectangleLabels(f)}) {
    const cv::Mat result = cut(f.image, labels, f.rect);
    const double iou = test::maskIoU(result, f.truth);
    EXPECT_GE(iou, 0.97);

    cv::Mat grab = labels.clone(), bgd, fgd;
    // Three grabCut iterations from the same labels; oneCut may trail grabCut's IoU by at most
    // 0.02.
    cv::grabCut(f.image, grab, f.rect, bgd, fgd, 3, cv::GC_INIT_WITH_MASK);
    const cv::Mat grabForeground = (grab == cv::GC_FGD) | (grab == cv::GC_PR_FGD);
    EXPECT_GE(iou, test::maskIoU(grabForeground, f.truth) - 0.02);
  }
  // The rectangle alone scores below 0.5, so the cut must do real work to reach 0.97.
  EXPECT_LT(test::maskIoU(test::rectangleLabels(f), f.truth), 0.5);
}
