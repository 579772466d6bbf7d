#pragma once
// One GL texture filled from premultiplied RGBA memory, drawn as a quad into the bound render
// target through the program of its current image filter. Needs a current canvas in the shared
// registry (its default filter is that canvas's) and a current GL context.

#include <memory>
#include <span>

namespace scene {
class Program;
}
class CImageFilter;

// A rectangle with y measured down from the top of its target.
struct TextureRect {
  float x, y, w, h;
};

class CTexture2D {
 public:
  // Content undefined until pixels are set.
  CTexture2D(int width, int height);
  CTexture2D(const void* pixels, int width, int height);
  virtual ~CTexture2D();
  CTexture2D(const CTexture2D&) = delete;
  CTexture2D& operator=(const CTexture2D&) = delete;

  // A new texture of exactly this size, replacing the old one; 0.
  int InitTexture(int width, int height);
  // Replaces the region (0, 0, width, height), rows packed; 0.
  int SetPixels(const void* pixels, int width, int height);
  // Null means the canvas's default filter. Writes the opacity into the filter's parameter 0.
  void SetFilter(CImageFilter* filter, float opacity);

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  unsigned GetTextureName() const { return m_nTexture; }
  // The filter a null SetFilter means: the default filter of the canvas it was made for.
  CImageFilter* GetDefaultFilter() const { return m_pDefaultFilter; }

  // Draws into (x, y, w, h), y measured down from the top of a target targetHeight high, showing
  // texture coordinates 0..maxS and 0..maxT. The caller has bound the target and set blending.
  void DrawInTarget(float x, float y, float w, float h, float targetHeight, float maxS, float maxT);
  // The texture into each rectangle, in one draw.
  void DrawInTarget(std::span<const TextureRect> rects, float targetHeight, float maxS, float maxT);

 private:
  unsigned m_nTexture = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::shared_ptr<scene::Program> m_program;
  CImageFilter* m_pDefaultFilter = nullptr;
};
