#pragma once
// OneCut's graph solved by the reference max-flow: the library builds the graph with the
// matting object's settings and hands it over arc by arc, so that only the max-flow differs.

#include <memory>

#include <opencv2/core.hpp>

#include "ReferenceGraph.h"

using ReferenceGraphType = ReferenceGraph<int, int, int>;

// The graph oneCut builds for img (BGR) and its GrabCut labels, with bins and variance from
// computeColorBins and computeEdgeVariance at the kOneCut settings.
std::unique_ptr<ReferenceGraphType> buildReferenceCutGraph(const cv::Mat& img, const cv::Mat& labels, cv::Rect rect,
                                                           const cv::Mat& bins, int binCount, float variance);

// The mask oneCut writes from a solved graph: 0 where a pixel reaches the sink, 1 elsewhere.
cv::Mat referenceCutMask(const ReferenceGraphType& graph, cv::Size size);

// Both, with the max-flow between, as oneCut runs them.
cv::Mat referenceOneCut(const cv::Mat& img, const cv::Mat& labels, cv::Rect rect, const cv::Mat& bins, int binCount,
                        float variance);
