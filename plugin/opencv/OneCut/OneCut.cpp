#include "OneCut.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

void raise(const char* message, const char* function) {
  cv::error(cv::Error::StsBadArg, message, function, __FILE__, __LINE__);
}

// The pixel loops below read three bytes per pixel and one float per bin entry: refuse anything
// else before reading.
void checkImage(const cv::Mat& img, const char* function) {
  if (img.type() != CV_8UC3) raise("image must have CV_8UC3 type", function);
}

void checkBinImage(const cv::Mat& img, const cv::Mat& binImage, const char* function) {
  if (binImage.type() != CV_32FC1 || binImage.rows != img.rows || binImage.cols != img.cols)
    raise("binImage must have CV_32FC1 type and as many rows and cols as img", function);
}

int squaredDistance(const cv::Vec3b& a, const cv::Vec3b& b) {
  int d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// Cuts of one working image follow each other on one thread: keeping the graph's arrays between
// them saves faulting in tens of megabytes for every cut. Only graphs up to 640 × 480 pixels are
// kept.
constexpr int kLargestKeptPixels = 640 * 480;

GraphType& keptGraph(int nodeCount, int edgeCount) {
  thread_local std::unique_ptr<GraphType> kept;
  thread_local int keptNodes = 0, keptEdges = 0;
  if (!kept || nodeCount > keptNodes || edgeCount > keptEdges) {
    kept.reset();
    kept = std::make_unique<GraphType>(nodeCount, edgeCount);
    keptNodes = nodeCount;
    keptEdges = edgeCount;
  }
  return *kept;
}

bool isForegroundLabel(uchar label) { return label == cv::GC_FGD || label == cv::GC_PR_FGD; }

// The graph of img holds a node per pixel and per bin and reserves twelve edges a pixel, two arcs
// each. Counted in 64 bits: the graph takes them as ints and links its arcs by 32-bit index.
bool graphFits(const cv::Mat& img, int binCount) {
  const long long pixels = static_cast<long long>(img.rows) * img.cols;
  const long long nodes = pixels + std::max(binCount, 0);
  const long long arcs = 2 * 12 * pixels;
  return pixels <= kOneCutMaxPixels && nodes <= std::numeric_limits<int>::max() &&
         arcs <= std::numeric_limits<int>::max();
}

}  // namespace

void stopOneCut() { g_bStopFlagMaxflow.store(1); }

void computeColorBins(cv::Mat& binImage, const cv::Mat& img, int binsPerChannel, int& binCount) {
  checkImage(img, "computeColorBins");
  binImage.create(img.rows, img.cols, CV_32FC1);
  const int tableSize = int(std::pow(double(binsPerChannel), 3.0));
  std::vector<int> table(std::size_t(tableSize > 0 ? tableSize : 0), -1);
  const double scale = (1.0 / 256.0) * binsPerChannel;
  int nextId = 0;
  for (int i = 0; i < img.rows; ++i) {
    const cv::Vec3b* row = img.ptr<cv::Vec3b>(i);
    float* bins = binImage.ptr<float>(i);
    for (int j = 0; j < img.cols; ++j) {
      const int q0 = int(std::floor(row[j][0] * scale));
      const int q1 = int(std::floor(row[j][1] * scale));
      const int q2 = int(std::floor(row[j][2] * scale));
      int& id = table[std::size_t(q0 + binsPerChannel * q1 + binsPerChannel * binsPerChannel * q2)];
      if (id == -1) id = nextId++;
      bins[j] = float(id);
    }
  }
  double maxId = -1.0;
  if (!binImage.empty()) cv::minMaxLoc(binImage, nullptr, &maxId);
  binCount = int(maxId) + 1;
}

// The loop shape is deliberate and fixes the figure the cut's weights are scaled by: a pixel's
// row visits stop at the first row outside the image (so the first r rows contribute nothing),
// column visits at the first column outside, and the offsets (0,0), (1,0) and (r,0) are skipped.
void computeEdgeVariance(const cv::Mat& img, int radius, float& edgeVariance) {
  checkImage(img, "computeEdgeVariance");
  edgeVariance = 0.f;
  float sum = 0.f;
  int count = 0;
  const int r = radius;
  for (int i = 0; i < img.rows; ++i) {
    for (int j = 0; j < img.cols; ++j) {
      if (r < 0) continue;
      const cv::Vec3b& p = img.at<cv::Vec3b>(i, j);
      for (int k = -r; k <= r; ++k) {
        if (i + k < 0 || i + k >= img.rows) break;
        for (int l = 0; l <= r; ++l) {
          if (j + l >= img.cols) break;
          if (l == 0 && (k == 0 || k == 1 || k == r)) continue;
          sum += float(squaredDistance(p, img.at<cv::Vec3b>(i + k, j + l)));
          ++count;
        }
      }
    }
  }
  // An image without any pair (one row, one pixel) has no variance to measure.
  if (count > 0) edgeVariance = sum / float(count);
}

void checkMask(const cv::Mat& img, const cv::Mat& mask) {
  if (mask.empty()) raise("mask is empty", "checkMask");
  if (mask.type() != CV_8UC1) raise("mask must have CV_8UC1 type", "checkMask");
  if (mask.cols != img.cols || mask.rows != img.rows) raise("mask must have as many rows and cols as img", "checkMask");
  for (int i = 0; i < mask.rows; ++i) {
    const uchar* row = mask.ptr<uchar>(i);
    for (int j = 0; j < mask.cols; ++j)
      if (row[j] > cv::GC_PR_FGD)
        raise("mask element value must be equelGC_BGD or GC_FGD or GC_PR_BGD or GC_PR_FGD", "checkMask");
  }
}

int binOverlap(const cv::Mat& binImage, const cv::Mat& mask, int binCount) {
  std::vector<int> foreground(std::size_t(binCount > 0 ? binCount : 0), 0);
  std::vector<int> background(foreground.size(), 0);
  for (int i = 0; i < mask.rows; ++i) {
    const float* bins = binImage.ptr<float>(i);
    const uchar* labels = mask.ptr<uchar>(i);
    for (int j = 0; j < mask.cols; ++j) {
      const int bin = int(bins[j]);
      if (bin < 0 || bin >= binCount) continue;
      if (isForegroundLabel(labels[j]))
        ++foreground[std::size_t(bin)];
      else
        ++background[std::size_t(bin)];
    }
  }
  int overlap = 0;
  for (std::size_t b = 0; b < foreground.size(); ++b) overlap += std::min(foreground[b], background[b]);
  return overlap;
}

int addSmoothnessAndBinEdges(GraphType* graph, const cv::Mat& img, const cv::Mat& mask, const cv::Mat& binImage,
                             cv::Rect rect, int binCount, float edgeVariance, float smoothWeight, float binWeight,
                             int radius) {
  // Without a positive variance the pair weights are not numbers: the cut rests on the terminal
  // links alone.
  if (!(edgeVariance > 0.f) || !std::isfinite(edgeVariance)) return -1;

  const int overlap = binOverlap(binImage, mask, binCount);
  const int binCap =
      overlap == 0 ? 0 : int(float(rect.width * rect.height) / float(overlap) * binWeight);
  const int r = radius;
  const int pixelCount = img.rows * img.cols;
  for (int i = 0; i < img.rows; ++i) {
    for (int j = 0; j < img.cols; ++j) {
      const int p = i * img.cols + j;
      const cv::Vec3b& color = img.at<cv::Vec3b>(i, j);
      for (int k = -r; r >= 0 && k <= r; ++k) {
        for (int l = 0; l <= r; ++l) {
          if (i + k < 0 || i + k >= img.rows || j + l >= img.cols) continue;
          if (k >= 0 && l == 0) continue;
          if (k * k + l * l > r * r) continue;
          const float s = float(squaredDistance(color, img.at<cv::Vec3b>(i + k, j + l)));
          const int w = int(expf(-s / (2.f * edgeVariance)) * smoothWeight / sqrtf(float(l * l + k * k)));
          graph->add_edge(p, (i + k) * img.cols + j + l, w, w);
        }
      }
      graph->add_edge(p, pixelCount + int(binImage.at<float>(i, j)), binCap, binCap);
    }
  }
  return 0;
}

int addTerminalWeights(GraphType* graph, const cv::Mat& img, const cv::Mat& mask) {
  for (int i = 0; i < img.rows; ++i) {
    const uchar* labels = mask.ptr<uchar>(i);
    for (int j = 0; j < img.cols; ++j) {
      const int p = i * img.cols + j;
      switch (labels[j]) {
        case cv::GC_BGD: graph->add_tweights(p, 0, INT_MAX); break;
        case cv::GC_FGD: graph->add_tweights(p, INT_MAX, 0); break;
        default: graph->add_tweights(p, 1, 0); break;
      }
    }
  }
  return 0;
}

int oneCut(const cv::Mat& img, cv::Mat& mask, const cv::Mat& binImage, int binCount, float edgeVariance,
           cv::Rect rect, float smoothWeight, float binWeight, int radius) {
  g_bStopFlagMaxflow.store(0);
  if (img.empty()) raise("image is empty", "oneCut");
  // Before the mask check, which reads every label.
  if (!graphFits(img, binCount)) return -1;
  checkMask(img, mask);
  checkImage(img, "oneCut");
  checkBinImage(img, binImage, "oneCut");

  const int pixelCount = img.rows * img.cols;
  std::unique_ptr<GraphType> own;
  if (pixelCount > kLargestKeptPixels) own = std::make_unique<GraphType>(pixelCount + binCount, 12 * pixelCount);
  GraphType& graph = own ? *own : keptGraph(pixelCount + binCount, 12 * pixelCount);
  graph.add_node(pixelCount + binCount);
  addSmoothnessAndBinEdges(&graph, img, mask, binImage, rect, binCount, edgeVariance, smoothWeight, binWeight,
                           radius);
  addTerminalWeights(&graph, img, mask);
  graph.maxflow();

  for (int i = 0; i < img.rows; ++i) {
    uchar* labels = mask.ptr<uchar>(i);
    for (int j = 0; j < img.cols; ++j)
      labels[j] = graph.what_segment(i * img.cols + j, GraphType::SOURCE) == GraphType::SINK ? 0 : 1;
  }
  graph.reset();
  return 0;
}
