#pragma once
// An RGBA8 picture for sprites: premultiplied pixels, row 0 drawn at the top edge. The size is
// known at once; the GL texture is made at the first draw with a RenderContext current.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Geometry.h"
#include "Ref.h"

namespace scene {

class Texture2D : public Ref {
 public:
  // Premultiplied RGBA, w × h × 4 bytes at least. Null (one stderr line) for a side ≤ 0 or
  // above the GL texture limit, or a short span.
  static Texture2D* createWithData(std::span<const std::uint8_t> rgba, int width, int height);
  // Decodes a picture file (straight RGBA) and premultiplies it: a file of the resources folder in
  // this process, any other by the decoder helper. Null when it cannot be read.
  static Texture2D* createWithFile(const std::string& path);
  ~Texture2D() override;

  bool initWithData(std::span<const std::uint8_t> rgba, int width, int height);
  // Replaces the pixels, keeping the size and the GL name: at once when the GL texture exists
  // and a RenderContext is current, else at the next name(). False (nothing changed) when rgba
  // holds fewer than this texture's w × h × 4 bytes.
  bool updateWithData(std::span<const std::uint8_t> rgba);

  int pixelsWide() const { return m_width; }
  int pixelsHigh() const { return m_height; }
  Size contentSize() const { return {float(m_width), float(m_height)}; }
  // The GL texture, made now when needed; 0 without a current RenderContext.
  unsigned name();

 private:
  Texture2D() = default;
  // Binds m_name and fills it: replace keeps its storage (same size).
  void upload(const std::uint8_t* pixels, bool replace);

  int m_width = 0, m_height = 0;
  std::vector<std::uint8_t> m_pixels;  // until uploaded
  unsigned m_name = 0;
  bool m_pending = false;  // m_pixels replace the GL texture's at the next name()
};

}  // namespace scene
