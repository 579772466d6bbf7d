// OneCut beyond the working size: on the strand photo at three sizes its masks are the exact cut,
// the one every maximum flow gives, and equal those of the same graph cut by the reference
// max-flow; an image whose graph cannot be held is refused before anything is read or allocated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "OneCut.h"
#include "StrandFixture.h"
#include "reference/ReferenceCut.h"

namespace {

struct Prepared {
  cv::Mat bins;
  int binCount = 0;
  float variance = 0.f;
};

Prepared prepare(const cv::Mat& img) {
  Prepared p;
  computeColorBins(p.bins, img, kOneCutBinsPerChannel, p.binCount);
  computeEdgeVariance(img, kOneCutRadius, p.variance);
  return p;
}

cv::Mat libraryCut(const test::CutFixture& f, const Prepared& p) {
  cv::Mat mask = f.labels.clone();
  EXPECT_EQ(oneCut(f.image, mask, p.bins, p.binCount, p.variance, f.rect, kOneCutSmoothWeight, kOneCutBinWeight,
                   kOneCutRadius),
            0);
  // Not a degenerate cut: both sides hold pixels.
  EXPECT_GT(cv::countNonZero(mask), 0);
  EXPECT_LT(cv::countNonZero(mask), mask.rows * mask.cols);
  return mask;
}

// The arcs of a graph grouped by the node they enter, so that residual paths can be followed
// both ways.
struct ArcsByHead {
  std::vector<int> tail, into, start;  // arc k runs from tail[k] to tail[k ^ 1]

  explicit ArcsByHead(GraphType& g) : tail(static_cast<std::size_t>(g.get_arc_num())), into(tail.size()) {
    const int nodes = g.get_node_num(), arcs = g.get_arc_num();
    start.assign(std::size_t(nodes) + 1, 0);
    for (int k = 0; k < arcs; k += 2) {
      int i = -1, j = -1;
      g.get_arc_ends(g.get_first_arc() + k, i, j);
      tail[std::size_t(k)] = i, tail[std::size_t(k) + 1] = j;
      ++start[std::size_t(j) + 1], ++start[std::size_t(i) + 1];
    }
    for (int i = 0; i < nodes; ++i) start[std::size_t(i) + 1] += start[std::size_t(i)];
    std::vector<int> filled(start.begin(), start.end() - 1);
    for (int k = 0; k < arcs; ++k) into[std::size_t(filled[std::size_t(tail[std::size_t(k ^ 1)])]++)] = k;
  }
};

// The nodes that reach the sink through arcs with residual capacity (towardsSink), or that the
// source reaches, from the nodes whose terminal link has some left.
std::vector<char> residualReach(GraphType& g, const ArcsByHead& arcs, bool towardsSink) {
  std::vector<char> reached(static_cast<std::size_t>(g.get_node_num()), 0);
  std::vector<int> queue;
  for (int i = 0; i < g.get_node_num(); ++i)
    if (towardsSink ? g.get_trcap(i) < 0 : g.get_trcap(i) > 0) reached[std::size_t(i)] = 1, queue.push_back(i);
  for (std::size_t n = 0; n < queue.size(); ++n) {
    const int node = queue[n];
    for (int e = arcs.start[std::size_t(node)]; e < arcs.start[std::size_t(node) + 1]; ++e) {
      // An arc into the node leads back to its tail; its sister leads out to the same node.
      const int k = arcs.into[std::size_t(e)], other = arcs.tail[std::size_t(k)];
      const int residual = g.get_rcap(g.get_first_arc() + (towardsSink ? k : k ^ 1));
      if (!reached[std::size_t(other)] && residual > 0) reached[std::size_t(other)] = 1, queue.push_back(other);
    }
  }
  return reached;
}

// Proof, without the reference, that mask is the one every exact max-flow gives: on the graph
// oneCut builds, solved by the library, the flow keeps every capacity and every node's balance,
// no path of residual capacity leads from the source to the sink, and the pixels labelled 0 are
// exactly those from which a residual path reaches the sink.
void expectExactCut(const test::CutFixture& f, const Prepared& p, const cv::Mat& mask) {
  const int pixels = f.image.rows * f.image.cols, nodes = pixels + p.binCount;
  GraphType g(nodes, 12 * pixels);
  g.add_node(nodes);
  addSmoothnessAndBinEdges(&g, f.image, f.labels, p.bins, f.rect, p.binCount, p.variance, kOneCutSmoothWeight,
                           kOneCutBinWeight, kOneCutRadius);
  addTerminalWeights(&g, f.image, f.labels);
  const GraphType::arc_id first = g.get_first_arc();
  std::vector<int> capacity(static_cast<std::size_t>(g.get_arc_num()));
  std::vector<int> terminal(static_cast<std::size_t>(nodes));
  for (std::size_t k = 0; k < capacity.size(); ++k) capacity[k] = g.get_rcap(first + k);
  for (int i = 0; i < nodes; ++i) terminal[std::size_t(i)] = g.get_trcap(i);
  g.maxflow();
  const ArcsByHead arcs(g);

  std::vector<long long> outflow(static_cast<std::size_t>(nodes), 0);
  for (std::size_t k = 0; k < capacity.size(); k += 2) {
    const int forward = g.get_rcap(first + k), backward = g.get_rcap(first + k + 1);
    ASSERT_GE(forward, 0);
    ASSERT_GE(backward, 0);
    const int flow = capacity[k] - forward;
    ASSERT_EQ(flow, backward - capacity[k + 1]) << "arc " << k;
    outflow[std::size_t(arcs.tail[k])] += flow;
    outflow[std::size_t(arcs.tail[k + 1])] -= flow;
  }
  for (int i = 0; i < nodes; ++i) {
    const long long before = terminal[std::size_t(i)], after = g.get_trcap(i);
    ASSERT_EQ(outflow[std::size_t(i)], before - after) << "node " << i;
    ASSERT_FALSE((before > 0 && after < 0) || (before < 0 && after > 0)) << "node " << i;
  }

  const std::vector<char> sinkSide = residualReach(g, arcs, true), sourceSide = residualReach(g, arcs, false);
  int wrong = 0;
  for (int i = 0; i < nodes; ++i) {
    ASSERT_FALSE(sourceSide[std::size_t(i)] && sinkSide[std::size_t(i)]) << "augmenting path through node " << i;
    const bool sink = sinkSide[std::size_t(i)], source = sourceSide[std::size_t(i)];
    wrong += (g.what_segment(i, GraphType::SOURCE) == GraphType::SINK) != sink;
    wrong += (g.what_segment(i, GraphType::SINK) == GraphType::SOURCE) != source;
    if (i < pixels) wrong += mask.at<uchar>(i / f.image.cols, i % f.image.cols) != (sink ? 0 : 1);
  }
  EXPECT_EQ(wrong, 0);
}

void expectSameLabels(int width, int height, bool withReference) {
  const test::CutFixture f = test::makeStrandFixture(width, height);
  const Prepared p = prepare(f.image);
  const cv::Mat mask = libraryCut(f, p);
  expectExactCut(f, p, mask);
  if (withReference) {
    const cv::Mat expected = referenceOneCut(f.image, f.labels, f.rect, p.bins, p.binCount, p.variance);
    EXPECT_EQ(cv::countNonZero(mask != expected), 0);
  }
}

// The process's peak of mapped memory in kB.
long peakVirtualKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmPeak:") {
      status >> value;
      return value;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

}  // namespace

TEST(OneCut, SameLabelsAsTheReferenceWorkingSize) { expectSameLabels(320, 240, true); }

TEST(OneCut, SameLabelsAsTheReferenceAt640x480) { expectSameLabels(640, 480, true); }

// The reference needs minutes here, as long as the bins make it (423 s in a loaded run of the
// whole suite): the exact-cut proof stands in for it unless TAMLIVO_FULL_SIZE_REFERENCE is set.
TEST(OneCut, SameLabelsAsTheReferenceFullSize) {
  expectSameLabels(1472, 1104, std::getenv("TAMLIVO_FULL_SIZE_REFERENCE") != nullptr);
}

// Headers over one page that faults on any access: a refusal must come before the first read,
// and before the graph's arrays are reserved.
TEST(OneCut, RefusesImagesWhoseGraphCannotBeHeld) {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  auto* data = static_cast<uchar*>(page);
  const struct {
    int rows, cols;
  } sizes[] = {
      {100000, 100000},  // 10^10 pixels: the counts overflow an int
      {46341, 46341},    // just past 2^31 pixels
      {8000, 8001},      // just past the cap of 64 million pixels
  };
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.rows << " x " << size.cols);
    const cv::Mat img(size.rows, size.cols, CV_8UC3, data);
    cv::Mat mask(size.rows, size.cols, CV_8UC1, data);
    const cv::Mat bins(size.rows, size.cols, CV_32FC1, data);
    const long peakBefore = peakVirtualKb();
    EXPECT_EQ(oneCut(img, mask, bins, 5000, 10.f, cv::Rect(0, 0, 100, 100), kOneCutSmoothWeight, kOneCutBinWeight,
                     kOneCutRadius),
              -1);
    EXPECT_LT(peakVirtualKb() - peakBefore, 16 * 1024);
    EXPECT_EQ(mask.data, data);
  }
  munmap(page, 4096);
}
