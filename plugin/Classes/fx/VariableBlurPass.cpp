/*
 * Drives one blur pass through the GPU filter layer: smooth drops the previous pass's objects,
 * makes the filter, attaches the background, radius and cut-out sources in that order, and renders
 * when the background source is processed, testing the stop flag between steps; warmUp runs a tiny
 * pass and frees everything afterwards.
 */
#include "VariableBlurPass.h"

#include <utility>

namespace fx {

VariableBlurPass::VariableBlurPass(std::shared_ptr<gpufilter::Context> context) : m_context(std::move(context)) {}

VariableBlurPass::~VariableBlurPass() { releaseGPUImageData(); }

void VariableBlurPass::releaseGPUImageData() {
  // Every source is detached before anything is reset, so no source still targets the filter when
  // the filter is destroyed.
  for (auto* source : {&m_imageSource, &m_imageRadiusSource, &m_matteImageSource})
    if (*source) (*source)->removeAllTargets();
  m_imageSource.reset();
  m_imageRadiusSource.reset();
  m_matteImageSource.reset();
  m_myGPUImageBlurFilter.reset();
}

std::optional<gpufilter::Image> VariableBlurPass::smooth(Pixels background, const std::uint8_t* radius,
                                                         Pixels cutout, int width, int height,
                                                         const std::atomic<bool>& stop) {
  // A flag already raised returns at once and leaves the previous pass's objects in place.
  if (!background.rgba || !radius || !cutout.rgba || width <= 0 || height <= 0 || stop) return std::nullopt;
  releaseGPUImageData();
  if (!m_context) return std::nullopt;

  if (stop) return std::nullopt;
  m_myGPUImageBlurFilter = MyGPUImageBlurFilter::create(m_context);
  if (!m_myGPUImageBlurFilter) return std::nullopt;
  MyGPUImageBlurFilter& filter = *m_myGPUImageBlurFilter;
  // Example: a width of 1024 gives a texel width of 1/1024, about 0.000977.
  filter.setTexelWidth(1.0f / static_cast<float>(width));
  filter.setTexelHeight(1.0f / static_cast<float>(height));
  filter.setOutputSize(width, height);

  if (stop) return std::nullopt;
  m_imageSource = gpufilter::ImageSource::create(m_context, background.rgba, width, height, background.bytesPerRow);
  // The background is attached first, so it becomes the filter's first input.
  if (!m_imageSource || !m_imageSource->addTarget(filter)) return std::nullopt;

  // The radius in the alpha of otherwise black pixels; a raised flag leaves the rest unwritten
  // and the image unused.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  // resize keeps the capacity of a larger earlier pass, so a pass of the same or a smaller size
  // does not reallocate.
  m_radiusPixels.resize(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    if (m_rowHook) m_rowHook(y);
    if (stop) return std::nullopt;
    const std::uint8_t* in = radius + static_cast<std::size_t>(y) * width;
    std::uint8_t* out = &m_radiusPixels[rowBytes * y];
    for (int x = 0; x < width; ++x, out += 4) {
      out[0] = out[1] = out[2] = 0;
      out[3] = in[x];
    }
  }

  if (stop) return std::nullopt;
  m_imageRadiusSource = gpufilter::ImageSource::create(m_context, m_radiusPixels.data(), width, height, rowBytes);
  if (!m_imageRadiusSource) return std::nullopt;
  m_imageRadiusSource->process();
  if (!m_imageRadiusSource->addTarget(filter)) return std::nullopt;

  if (stop) return std::nullopt;
  m_matteImageSource = gpufilter::ImageSource::create(m_context, cutout.rgba, width, height, cutout.bytesPerRow);
  if (!m_matteImageSource) return std::nullopt;
  m_matteImageSource->process();
  if (!m_matteImageSource->addTarget(filter)) return std::nullopt;

  if (stop) return std::nullopt;
  int band = 0;
  // Runs before each band, and returning true stops the render; it captures band and stop by
  // reference, both locals of this call.
  filter.setBanding(kBandRows, [&] {
    if (m_bandHook) m_bandHook(band);
    ++band;
    return stop.load();
  });
  filter.useNextFrameForImageCapture();
  m_imageSource->process();  // all three inputs present: renders once, here
  // The check refers to this call's flag: no later render may ask it.
  filter.setBanding(0, {});
  if (filter.renderStopped() || stop) return std::nullopt;
  return filter.capture();
}

bool VariableBlurPass::warmUp() {
  constexpr int kSide = 16;
  // A grey photo, a cut-out with zero alpha everywhere and a nonzero radius at every pixel.
  std::vector<std::uint8_t> photo(kSide * kSide * 4, 128), matte(kSide * kSide * 4, 0), radius(kSide * kSide, 3);
  const std::atomic<bool> never{false};
  const bool ok = smooth({photo.data(), kSide * 4}, radius.data(), {matte.data(), kSide * 4}, kSide, kSide, never)
                      .has_value();
  releaseGPUImageData();
  // Assigning an empty vector frees the warm-up rows instead of keeping them as capacity.
  m_radiusPixels = {};
  return ok;
}

}  // namespace fx
