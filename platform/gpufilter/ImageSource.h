#pragma once
// A still image as a filter input: its pixels go into a texture of the context when it is made
// (the caller may free its buffer at once), sampled linearly and clamped at the edges. Bytes go in
// untouched, row 0 first; nothing is flipped.
//
// Attached to a filter it fills the filter's lowest free input slot. process() hands its frame to
// every attached filter; a source processed before it is attached hands it over on attaching. A
// filter renders when all three of its slots hold a frame (ThreeInputFilter.h).
//
// Made, used and destroyed on any thread, one call at a time; see Context.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Image.h"

namespace gpufilter {

class Context;
class ThreeInputFilter;

class ImageSource {
  struct Token {};

 public:
  // width × height RGBA pixels, rows bytesPerRow apart (at least 4 × width, a multiple of 4).
  // Null, with one line on stderr, for sides outside 1 … Context::maxTextureSize(), null pixels,
  // a short or unaligned row, no context, or a context that cannot be made current here.
  static std::unique_ptr<ImageSource> create(std::shared_ptr<Context> context, const std::uint8_t* pixels,
                                             int width, int height, std::size_t bytesPerRow);
  // The same for a packed image; a buffer shorter than width × height × 4 bytes gives null.
  static std::unique_ptr<ImageSource> create(std::shared_ptr<Context> context, const Image& image);

  ImageSource(Token, std::shared_ptr<Context> context, unsigned texture, int width, int height);
  // Detaches from every filter, whose slot is then free and empty.
  ~ImageSource();
  ImageSource(const ImageSource&) = delete;
  ImageSource& operator=(const ImageSource&) = delete;

  // Hands the frame to every attached filter; each one whose three slots then hold frames
  // renders once before this returns.
  void process();
  // Takes the filter's lowest free slot. False when the filter has none left, when this source
  // is attached to it already, or when the two come from different contexts.
  bool addTarget(ThreeInputFilter& filter);
  // Empties this source's slots in every filter it is attached to.
  void removeAllTargets();

  int width() const { return m_width; }
  int height() const { return m_height; }
  const std::shared_ptr<Context>& context() const { return m_context; }

 private:
  friend class ThreeInputFilter;

  std::shared_ptr<Context> m_context;
  unsigned m_texture;
  int m_width, m_height;
  // Guarded by the context's lock, like the filters' slots that point back here.
  bool m_processed = false;
  std::vector<ThreeInputFilter*> m_targets;
};

}  // namespace gpufilter
