/*
 * Builds the OneCut graph with the library's GraphType and copies each arc pair and net terminal
 * capacity into ReferenceGraphType. referenceOneCut then solves that copy and turns each pixel
 * node's segment into a 0/1 mask.
 */
#include "ReferenceCut.h"

#include "OneCut.h"

std::unique_ptr<ReferenceGraphType> buildReferenceCutGraph(const cv::Mat& img, const cv::Mat& labels, cv::Rect rect,
                                                           const cv::Mat& bins, int binCount, float variance) {
  const int pixels = img.rows * img.cols, nodes = pixels + binCount;
  GraphType built(nodes, 3 * pixels);
  built.add_node(nodes);
  addSmoothnessAndBinEdges(&built, img, labels, bins, rect, binCount, variance, kOneCutSmoothWeight,
                           kOneCutBinWeight, kOneCutRadius);
  addTerminalWeights(&built, img, labels);

  // Every edge is stored as two arcs, so the edge count is half the arc count.
  auto reference = std::make_unique<ReferenceGraphType>(nodes, built.get_arc_num() / 2);
  reference->add_node(nodes);
  const GraphType::arc_id first = built.get_first_arc();
  for (int k = 0; k < built.get_arc_num(); k += 2) {
    int i = -1, j = -1;
    built.get_arc_ends(first + k, i, j);
    // Before maxflow, arc k and its sister k + 1 hold the forward and reverse capacities.
    reference->add_edge(i, j, built.get_rcap(first + k), built.get_rcap(first + k + 1));
  }
  for (int i = 0; i < nodes; ++i) {
    const int t = built.get_trcap(i);
    // The net terminal value is split back into two weights: 5 gives (5, 0) and -3 gives (0, 3).
    reference->add_tweights(i, t > 0 ? t : 0, t < 0 ? -t : 0);
  }
  return reference;
}

cv::Mat referenceCutMask(const ReferenceGraphType& graph, cv::Size size) {
  cv::Mat mask(size, CV_8UC1);
  for (int r = 0; r < size.height; ++r) {
    uchar* row = mask.ptr<uchar>(r);
    for (int c = 0; c < size.width; ++c)
      row[c] = graph.what_segment(r * size.width + c, ReferenceGraphType::SOURCE) == ReferenceGraphType::SINK ? 0 : 1;
  }
  return mask;
}

cv::Mat referenceOneCut(const cv::Mat& img, const cv::Mat& labels, cv::Rect rect, const cv::Mat& bins, int binCount,
                        float variance) {
  // Lowers the shared stop flag before solving, so a flag raised by an earlier caller is not
  // carried in.
  g_bStopFlagMaxflow.store(0);
  const std::unique_ptr<ReferenceGraphType> graph = buildReferenceCutGraph(img, labels, rect, bins, binCount, variance);
  graph->maxflow();
  return referenceCutMask(*graph, img.size());
}
