#pragma once
// Foreground extraction with one minimum cut: a node per pixel and a node per colour bin. Pixel
// pairs are cheap to cut between dissimilar colours, a pixel-to-bin edge makes splitting a colour
// bin between the two sides costly, and the label mask gives the terminal links.
//
// Masks use OpenCV's GrabCut labels: 0 sure background, 1 sure foreground, 2 probable
// background, 3 probable foreground. oneCut rewrites the mask to 1 (foreground) and 0. Every
// image and mask here is an OpenCV matrix of the image's size, row 0 the top row.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "graph.h"

typedef Graph<int, int, int> GraphType;

// The settings the matting object cuts with; a caller that uses them cuts exactly as it does.
constexpr int kOneCutBinsPerChannel = 64;
constexpr int kOneCutRadius = 1;
constexpr float kOneCutSmoothWeight = 20.f;
constexpr float kOneCutBinWeight = 1.f;

// The largest image oneCut cuts: its graph takes some 100 bytes a pixel.
constexpr long long kOneCutMaxPixels = 64LL * 1000 * 1000;

// Cuts img (8-bit BGR) by the labels in mask, which it rewrites. binImage and binCount come from
// computeColorBins, edgeVariance from computeEdgeVariance, both once per image. rect only weighs
// the bin edges by its area: the caller writes the rectangle into the labels itself.
// Clears the stop flag first; a stop during the cut still writes the mask from the trees reached.
// Raises cv::Exception (StsBadArg) for an empty image or a bad mask, leaving the mask unchanged.
// 0, or -1 without reading or allocating anything for an image past kOneCutMaxPixels.
int oneCut(const cv::Mat& img, cv::Mat& mask, const cv::Mat& binImage, int binCount, float edgeVariance,
           cv::Rect rect, float smoothWeight, float binWeight, int radius);

// Ends a running oneCut at the next pass of its max-flow; callable from any thread.
void stopOneCut();

// Each pixel's colour-bin id (CV_32FC1, ids numbered in order of first appearance) and the count.
void computeColorBins(cv::Mat& binImage, const cv::Mat& img, int binsPerChannel, int& binCount);

// Mean squared colour difference over the neighbour pairs within radius; 0 without any pair.
void computeEdgeVariance(const cv::Mat& img, int radius, float& edgeVariance);

void checkMask(const cv::Mat& img, const cv::Mat& mask);

// Sum over the bins of the smaller of their foreground (1, 3) and background (0, 2) pixel counts.
int binOverlap(const cv::Mat& binImage, const cv::Mat& mask, int binCount);

// -1 without any edge when the variance is not positive; 0 otherwise.
int addSmoothnessAndBinEdges(GraphType* graph, const cv::Mat& img, const cv::Mat& mask, const cv::Mat& binImage,
                             cv::Rect rect, int binCount, float edgeVariance, float smoothWeight, float binWeight,
                             int radius);

int addTerminalWeights(GraphType* graph, const cv::Mat& img, const cv::Mat& mask);
