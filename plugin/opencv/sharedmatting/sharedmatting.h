#pragma once
// The cut-out engine object: holds a photo at a working size, cuts it from a rectangle or from
// scribble labels, mattes the edge by shared sampling and composes a premultiplied cut-out.
//
// A working-size object (loadImageLowResolution*) works on the photo reduced to fit 320 × 240
// and hands out the cut-out and the trimap mask picture at the photo's size. A full-size object
// (loadImage*) works on the photo itself and mattes from a trimap the caller gives it.
//
// Every operation runs on the caller's thread; only setStop may come from another one. Every
// public operation catches OpenCV and standard errors, returns -1 for them and stays usable.
//
// Row order: buffers of photo pixels (the in-memory loads, setImageData) come from the host and
// hold the bottom row first; trimaps and scribble labels hold the top row first, as do the
// cut-out and the trimap mask picture handed to the callbacks and every matrix the getters show.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ImageDecoder.h"

// Receives each finished cut-out: 8-bit BGRA, premultiplied, at the output size, top row first.
// The image stays the object's and is valid only during the call; the callee may write into it.
using ShowMatteCallback = std::function<void(cv::Mat&)>;
// Receives each trimap mask picture: width × height pixels of bytes R, G, B, A from malloc, top
// row first. The callee owns it and releases it with free.
using TrimapMaskCallback = std::function<void(int* pixels, int width, int height)>;
// Kept; never called.
using StatusCallback = std::function<void(const char*)>;

class SharedMatting {
 public:
  SharedMatting(ShowMatteCallback showMatte = {}, TrimapMaskCallback trimapMask = {}, StatusCallback status = {});
  ~SharedMatting();
  SharedMatting(const SharedMatting&) = delete;
  SharedMatting& operator=(const SharedMatting&) = delete;

  // Loads. Each releases everything of the previous load, the host copy included, so
  // setImageData comes after them. A failure prints "Loading Image Failed!" and returns -1.
  int loadImage(const std::string& path, int& width, int& height);
  int loadImageLowResolution(const std::string& path);
  // The same loads from a file the image decoder has already decoded (straight RGBA, top row
  // first): what a load of that file would read, without reading it again.
  int loadImage(const imageio::Image& photo, int& width, int& height);
  int loadImageLowResolution(const imageio::Image& photo);
  // pixels: width × height straight RGBA, bottom row first (the host's layout); channels is 4.
  int loadImageFromMemory(const unsigned char* pixels, int width, int height, int channels);
  int loadImageLowResolutionFromMemory(const unsigned char* pixels, int width, int height, int channels);

  // Fits a size into 320 × 240 (240 × 320 for a portrait); never below 1 × 1.
  static void getSmallImageSize(int& width, int& height);

  // The host's RGBA pixels (bottom row first, 4 bytes a pixel) at the photo's size; the opaque
  // part of every cut-out takes its colours from them.
  int setImageData(const unsigned char* pixels, int width, int height, int bytesPerPixel);

  // Trimaps: 0 background, 255 foreground, anything else unknown; only the first channel is read;
  // top row first. The full-size form takes a trimap of the working size; the other resizes to it.
  int loadTrimapFromMemory(const unsigned char* bytes, int width, int height, int channels);
  int loadTrimapFromMemoryLowResolution(const unsigned char* bytes, int width, int height, int channels);
  int loadTrimap(const std::string& path);

  // Asks every loop of the object to end at its next check; either value also stops a running
  // OneCut max-flow.
  void setStop(bool stop);

  // Mattes the working image from the trimap and hands the cut-out to the show-matte callback.
  int runMatting();

  // Rectangle cut (GrabCut) in photo or working pixels: publishes the picture, then mattes.
  int grabCutWithRect(int x, int y, int w, int h);
  int grabCutWithRectInSmallImage(int x, int y, int w, int h);
  // Scribble cut: labels at the photo's size, top row first, 1 foreground, 0 background, other
  // values unmarked; type 1 GrabCut, 2 OneCut with the kOneCut settings of OneCut.h. Mattes, then
  // publishes the picture. -1 for labels of another size or when the cut failed ("grabCut error").
  int cutWithScribbleMask(int x, int y, int w, int h, const unsigned char* labels, int labelsWidth,
                          int labelsHeight, int type);

  // Label mask: all 0, then 3 inside the rectangle clamped to (W - 1, H - 1); the rectangle used.
  cv::Rect setRectInMask(int x, int y, int w, int h);
  int setScribbleMask(const unsigned char* labels);
  // Labels 1 and 3 become 255 in the cut-out mask, 0 and 2 become 0.
  int maskToBinary();
  // Hands the cut-out mask at the photo's size as a picture: opaque red background, opaque green
  // foreground, transparent between. -1 in a full-size object.
  int publishTrimapMask();
  void resetMasks();

  // Bilinear resize to width × height; factor is ignored.
  static void resizeImage(const cv::Mat& source, int width, int height, cv::Mat& destination, int factor);

  // Numbers the outer blobs of labels (8-bit, working size) from counter + 1, raising counter,
  // and grows them over the working image by watershed (boundaries -1). All zero on failure.
  cv::Mat watershedSegment(cv::Mat& labels, int& counter);

  void releaseImages();
  void clearSamples();

  // State for callers and tests.
  const cv::Mat& workingImage() const { return m_image; }
  const cv::Mat& labelMask() const { return m_mask; }
  const cv::Mat& binaryMask() const { return m_binaryMask; }
  const cv::Mat& trimap() const { return m_trimap; }
  const cv::Mat& matte() const { return m_matte; }
  const cv::Mat& result() const { return m_result; }
  cv::Rect rect() const { return m_rect; }

 private:
  friend class SharedMattingProbe;  // tests check the matting's inner steps one by one

  // Sample pair of one unknown pixel. Positions hold the row in x and the column in y.
  struct Tuple {
    cv::Vec3d foreground, background;
    cv::Point foregroundPos, backgroundPos;
    float foregroundVariance = 0.f, backgroundVariance = 0.f;
    int found = -1;
  };
  // Refined colours, alpha and confidence of one unknown pixel.
  struct Ftuple {
    cv::Vec3d foreground, background;
    float alpha = 0.f, confidence = 0.f;
  };
  struct labelPoint {
    int row, col, label;
  };

  // Loading.
  int failLoad();
  void takePhoto(const cv::Mat& photo, bool workingSize);
  void takePhotoOrRelease(const cv::Mat& photo, bool workingSize);
  int loadFile(const std::string& path, bool workingSize, int* width, int* height);
  int loadPicture(const imageio::Image& image, bool workingSize, int* width, int* height);
  int loadMemory(const unsigned char* pixels, int width, int height, int channels, bool workingSize);

  // Cuts.
  float photoScale() const;
  int cutInSmallImage(int x, int y, int w, int h);
  int scribbleCut(int x, int y, int w, int h, const unsigned char* labels, int labelsWidth, int labelsHeight,
                  int type);
  static void resizeNearest(const cv::Mat& source, cv::Mat& destination);

  // Matting steps, in this order.
  int computeMatte();
  void expandKnownRegions();
  void gatherSamples();
  void refineSamples();
  void localSmoothing();
  void storeForeground();
  void smoothMatte();
  void composeResult();

  void castRays(int row, int col, std::vector<cv::Point>& foreground, std::vector<cv::Point>& background) const;
  float pathEnergy(int x0, int y0, int x1, int y1) const;
  float foregroundProbability(int row, int col, const std::vector<cv::Point>& foreground,
                              const std::vector<cv::Point>& background) const;
  float pairEnergy(int x, int y, int fx, int fy, int bx, int by, float dF, float pF) const;
  float chromaticDistortion(int x, int y, const cv::Vec3d& f, const cv::Vec3d& b) const;
  float localColorVariance(int x, int y) const;

  bool stopped() const { return m_bStop.load(std::memory_order_relaxed); }
  cv::Vec3d color(int row, int col) const {
    const unsigned char* p = m_image.ptr<unsigned char>(row) + col * m_nChannels;
    return cv::Vec3d(p[0], p[1], p[2]);
  }
  int& trimapValue(int row, int col) { return m_trimapValue[std::size_t(row) * std::size_t(m_nWidth) + std::size_t(col)]; }
  int trimapValue(int row, int col) const { return m_trimapValue[std::size_t(row) * std::size_t(m_nWidth) + std::size_t(col)]; }
  int& sampleIndex(int row, int col) { return m_sampleIndex[std::size_t(row) * std::size_t(m_nWidth) + std::size_t(col)]; }
  int& alphaAt(int row, int col) { return m_alpha[std::size_t(row) * std::size_t(m_nWidth) + std::size_t(col)]; }
  static bool isKnown(int value) { return value == 0 || value == 255; }
  // The refined record of any pixel: known pixels are their own colour with alpha 0 or 1.
  Ftuple ftupleAt(int row, int col) const;

  ShowMatteCallback m_pfnShowMatte;
  TrimapMaskCallback m_pfnTrimapMask;
  StatusCallback m_pfnStatus;

  cv::Mat m_image;        // working image, BGR (BGRA after an in-memory load)
  cv::Mat m_imageBGR;     // three-channel view or copy of it for GrabCut, OneCut and watershed
  cv::Mat m_sourceImage;  // the photo as loaded; only in a working-size object
  cv::Mat m_trimap;
  cv::Mat m_matte;
  cv::Mat m_result;
  cv::Mat m_foreground;

  std::vector<cv::Point> m_unknownPixels;
  std::vector<Tuple> m_tuples;
  std::vector<Ftuple> m_ftuples;  // by m_sampleIndex, like m_tuples

  int m_nExpandRadius = 10;
  int m_nRayCount = 6;
  std::vector<int> m_sampleIndex;  // W × H tables, row by row
  std::vector<int> m_trimapValue;
  std::vector<int> m_alpha;
  float m_fColorThreshold = 5.0f;
  int m_nWidth = 0, m_nHeight = 0, m_nChannels = 0;

  std::vector<unsigned char> m_hostPixels;  // BGRA, top row first
  int m_hostWidth = 0, m_hostHeight = 0;

  cv::Mat m_mask;
  cv::Mat m_binaryMask;
  cv::Rect m_rect;
  std::atomic<bool> m_bStop{false};
  cv::Mat m_binImage;
  int m_nBinCount = 0;
  float m_fEdgeVariance = 0.f;
};
