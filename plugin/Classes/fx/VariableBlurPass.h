#pragma once
// One GPU pass of the variable-radius background blur, and the GPU objects it keeps between
// passes: the blur filter and its three sources (background, radius map, cut-out). Each pass
// releases the previous pass's objects first; releaseGPUImageData releases them at any time.
//
// A pass runs on the caller's thread (the plug-in's worker) and tests the stop flag between its
// steps, before every row of the radius image and before every band of 32 rows of the render, so
// a raised flag ends even a full-size render within one band; a stopped pass returns nothing.
// The object is used by one thread at a time; the flag may be raised from any thread. Its GPU
// objects may be released on a thread other than the one that made them (the main thread at
// teardown), which the filter layer makes safe.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Context.h"
#include "Image.h"
#include "ImageSource.h"
#include "MyGPUImageBlurFilter.h"

namespace fx {

class VariableBlurPass {
 public:
  // Rows a render band holds: the longest a raised stop flag waits for.
  static constexpr int kBandRows = 32;

  // RGBA rows bytesPerRow apart (at least 4 × width, a multiple of 4).
  struct Pixels {
    const std::uint8_t* rgba = nullptr;
    std::size_t bytesPerRow = 0;
  };

  // A null context makes every pass return nothing.
  explicit VariableBlurPass(std::shared_ptr<gpufilter::Context> context);
  ~VariableBlurPass();
  VariableBlurPass(const VariableBlurPass&) = delete;
  VariableBlurPass& operator=(const VariableBlurPass&) = delete;

  // The background (premultiplied photo), the radius map (width × height bytes, b giving
  // b × 256 / 255 pixels) and the cut-out (alpha = matte), all width × height, blurred into a
  // picture of that size with the background's alpha. Nothing when an input is null, the flag is
  // or gets raised, or the GPU layer fails (it has said why on stderr).
  std::optional<gpufilter::Image> smooth(Pixels background, const std::uint8_t* radius, Pixels cutout, int width,
                                         int height, const std::atomic<bool>& stop);

  // Detaches and releases the filter and the three sources.
  void releaseGPUImageData();

  // Runs one 16 × 16 pass, so that the shader compile and the driver's first-draw work are paid
  // before the first real pass. False when the GPU layer fails.
  bool warmUp();

  // Tests: called with each band's index just before the band's stop check.
  void setBandHook(std::function<void(int band)> hook) { m_bandHook = std::move(hook); }
  // Tests: called with each radius row's index just before the row's stop check.
  void setRowHook(std::function<void(int row)> hook) { m_rowHook = std::move(hook); }

 private:
  std::shared_ptr<gpufilter::Context> m_context;
  std::unique_ptr<MyGPUImageBlurFilter> m_myGPUImageBlurFilter;
  std::unique_ptr<gpufilter::ImageSource> m_imageSource;
  std::unique_ptr<gpufilter::ImageSource> m_imageRadiusSource;
  std::unique_ptr<gpufilter::ImageSource> m_matteImageSource;
  // The radius image's RGBA rows, kept for the next pass's size.
  std::vector<std::uint8_t> m_radiusPixels;
  std::function<void(int)> m_bandHook;
  std::function<void(int)> m_rowHook;
};

}  // namespace fx
