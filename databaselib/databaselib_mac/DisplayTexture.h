#pragma once
// A render target of fixed pixel size with a current image filter: cleared, drawn into, composed
// into another one through its filter and opacity, drawn onto the window, read back as
// premultiplied RGBA. Rectangles given to the drawing calls have y measured down from the top of
// their target. Every drawing call leaves the blend state as it found it. GL thread only, with a
// current canvas in the shared registry.

#include <cstdint>
#include <memory>
#include <span>

#include "AffineTransform.h"
#include "CTexture2d.h"
#include "Geometry.h"

namespace scene {
class RenderTexture;
}
class CImageFilter;

class CDisplayTexture {
 public:
  CDisplayTexture(int width, int height);
  virtual ~CDisplayTexture();
  CDisplayTexture(const CDisplayTexture&) = delete;
  CDisplayTexture& operator=(const CDisplayTexture&) = delete;

  // The current canvas's 4096 × 4096 scratch target, made on first use.
  static CDisplayTexture* GetSharedScratchTexture();

  // Null means the canvas's default filter. Writes the opacity into the filter's parameter 0;
  // the filter's program is what DrawTexture draws this texture through.
  void SetFilter(CImageFilter* filter, float opacity);

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  // The smallest power of two, at least 2, not below the width (height).
  int GetPOTWidth() const;
  int GetPOTHeight() const;

  // Fills the whole target, or only area (pixels of the texture, origin bottom-left);
  // components 0..255. 0.
  int Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a, const scene::PixelRect* area = nullptr);

  // Onto the window: into the framebuffer bound now, under the window projection in force,
  // upright, blended premultiplied. The filter plays no part.
  virtual void Draw(int x, int y, int w, int h);
  virtual void DrawInRect(float x, float y, float w, float h, float maxS, float maxT);
  // The source rectangle s0..s1, t0..t1 of the texture (fractions, t from the top) into
  // (x, y, w, h) of the window, each corner mapped through the transform when there is one.
  void DrawToScreen(float x, float y, float w, float h, float s0, float s1, float t0, float t1,
                    const AFFINE_TRANSFORM* transform);

  // Composes the source into this target through the source's current filter; with a clip
  // (pixels of this texture, origin bottom-left) only the pixels inside it change. 0.
  int DrawTexture(CDisplayTexture* source, float x, float y, float w, float h, float maxS,
                  float maxT, const AFFINE_TRANSFORM* transform,
                  const scene::PixelRect* clip = nullptr);
  // Draws a texture into this target through its filter: blended premultiplied, or with blend
  // false replacing the pixels, alpha included. 0.
  int DrawTexture2D(CTexture2D* texture, float x, float y, float w, float h, float maxS,
                    float maxT, bool blend);
  // The same into each rectangle, in one pass.
  int DrawTexture2D(CTexture2D* texture, std::span<const TextureRect> rects, float maxS,
                    float maxT, bool blend);
  // Texture i into rectangle i, each through its own filter, in order, with the target bound
  // once: the same pixels as one DrawTexture2D call each, without a change of target between
  // them (which makes a software driver render what is queued). 0.
  int DrawTextures2D(std::span<CTexture2D* const> textures, std::span<const TextureRect> rects,
                     float maxS, float maxT, bool blend);
  // Replaces the pixels of rect (origin bottom-left) with premultiplied RGBA rows of rowPixels
  // pixels each, bottom row first, the first at pixels: what drawing them unfiltered at full
  // opacity without blending gives, without a render pass. Only the part inside the texture
  // changes. 0; −1 for a target that could not be made.
  int WritePixels(const scene::PixelRect& rect, const std::uint8_t* pixels, int rowPixels);
  // Copies the rectangle (GL coordinates of the texture, origin bottom-left; the whole target
  // when null) into buffer, which holds w × h × 4 bytes, bottom row first. 0; −1 for an empty
  // rectangle or a target that could not be made.
  int ReadPixels(void* buffer, const scene::PixelRect* rect);

  // The closed frame through four canvas points, in the transient sign's colour, drawn into this
  // target, which holds the view rectangle (x, y, w, h) of the canvas.
  void DrawSignFrame(const skpoint corners[4], int x, int y, int w, int h);

  scene::RenderTexture* GetRenderTexture() const { return m_pRenderTexture.get(); }
  // The filter a null SetFilter means: the default filter of the canvas it was made for.
  CImageFilter* GetDefaultFilter() const { return m_pDefaultFilter; }

 private:
  void drawToWindow(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                    const AFFINE_TRANSFORM* transform);

  int m_nWidth;
  int m_nHeight;
  std::unique_ptr<scene::RenderTexture> m_pRenderTexture;
  CImageFilter* m_pDefaultFilter = nullptr;
};
