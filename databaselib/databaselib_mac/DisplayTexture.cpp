/*
 * Wraps a scene render target together with the program of an image filter, which is stored on the
 * target itself. DrawTexture composes a source into this target through the program stored on that
 * source. The window draws go through the fixed ShaderPositionTexture program and ignore the
 * filter, and CTexture2D sources bring their own programs. Each drawing call saves the blend state
 * in a ScopedBlendState, and calls that draw into this target wrap the draw in ScopedTarget's
 * begin and end. WritePixels and ReadPixels work outside a render pass: the first uploads with GL
 * directly, the second reads back through the target.
 */
#include "DisplayTexture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <span>

#include "CTexture2d.h"
#include "CanvasViewMapping.h"
#include "DrawPrimitives.h"
#include "GLState.h"
#include "ImageFilter.h"
#include "Program.h"
#include "ProgramCache.h"
#include "RenderContext.h"
#include "RenderTexture.h"
#include "SKContextInfo.h"
#include "ScopedBlendState.h"
#include "TempSign.h"
#include "TextStylePrograms.h"
#include "TextureQuad.h"

namespace {

// A 4096 × 4096 RGBA target holds 64 MiB, so it is shared through the registry rather than made
// per call.
constexpr int kScratchSize = 4096;

// Doubles from 2 until it reaches at least n: 300 goes 2, 4, …, 256, 512 and gives 512; any n up
// to 2 gives 2.
int powerOfTwoAtLeast(int n) {
  int p = 2;
  while (p < n) p *= 2;
  return p;
}

// Pairs begin() and end() of a render target around one drawing call.
class ScopedTarget {
 public:
  // end() runs in the destructor, so the pass opened by begin() is closed whenever the drawing
  // scope ends.
  explicit ScopedTarget(scene::RenderTexture& target, const scene::PixelRect* clip = nullptr)
      : m_target(target) {
    m_target.begin(clip);
  }
  ~ScopedTarget() { m_target.end(); }
  ScopedTarget(const ScopedTarget&) = delete;
  ScopedTarget& operator=(const ScopedTarget&) = delete;

 private:
  scene::RenderTexture& m_target;
};

}  // namespace

CDisplayTexture::CDisplayTexture(int width, int height) : m_nWidth(width), m_nHeight(height) {
  InitTextStylePrograms();
  m_pRenderTexture = scene::RenderTexture::create(width, height);
  m_pDefaultFilter = static_cast<CImageFilter*>(
      CSKContextInfo::GetInstance()->FindObject(kSharedDefaultFilter));
  SetFilter(m_pDefaultFilter, 1.0f);
}

CDisplayTexture::~CDisplayTexture() = default;

CDisplayTexture* CDisplayTexture::GetSharedScratchTexture() {
  CSKContextInfo* registry = CSKContextInfo::GetInstance();
  if (void* found = registry->FindObject(kSharedScratchTexture)) {
    return static_cast<CDisplayTexture*>(found);
  }
  auto* scratch = new CDisplayTexture(kScratchSize, kScratchSize);
  // Once added, the registry owns the scratch target through this deleter, so callers must not
  // delete the pointer.
  registry->AddObject(kSharedScratchTexture, scratch,
                      [](void* object) { delete static_cast<CDisplayTexture*>(object); });
  return scratch;
}

void CDisplayTexture::SetFilter(CImageFilter* filter, float opacity) {
  if (!filter) filter = m_pDefaultFilter;
  // A render target that could not be made turns this call into a no-op, as in the other calls,
  // and the filter is left untouched.
  if (!filter || !m_pRenderTexture) return;
  SetFilterOpacity(*filter, opacity);
  // The target holds the program: it stays alive while the texture may still draw through it.
  m_pRenderTexture->setProgram(filter->GetProgram());
}

int CDisplayTexture::GetPOTWidth() const { return powerOfTwoAtLeast(m_nWidth); }

int CDisplayTexture::GetPOTHeight() const { return powerOfTwoAtLeast(m_nHeight); }

int CDisplayTexture::Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                           const scene::PixelRect* area) {
  if (m_pRenderTexture)
    m_pRenderTexture->clear(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f, area);
  return 0;
}

void CDisplayTexture::Draw(int x, int y, int w, int h) {
  DrawInRect(float(x), float(y), float(w), float(h), 1.0f, 1.0f);
}

void CDisplayTexture::DrawInRect(float x, float y, float w, float h, float maxS, float maxT) {
  drawToWindow(x, y, w, h, 0.0f, 0.0f, maxS, maxT, nullptr);
}

void CDisplayTexture::DrawToScreen(float x, float y, float w, float h, float s0, float s1, float t0,
                                   float t1, const AFFINE_TRANSFORM* transform) {
  // Flips t, which the caller counts from the top of the texture and GL from the bottom: t0 = 0,
  // t1 = 0.25 (the top quarter) becomes 0.75..1.
  drawToWindow(x, y, w, h, s0, 1.0f - t1, s1, 1.0f - t0, transform);
}

void CDisplayTexture::drawToWindow(float x, float y, float w, float h, float s0, float t0, float s1,
                                   float t1, const AFFINE_TRANSFORM* transform) {
  if (!m_pRenderTexture) return;
  std::shared_ptr<scene::Program> program = scene::programCache().get("ShaderPositionTexture");
  if (!program) return;
  // The window's height stands as the target height, so y is measured down from the top of the
  // window.
  TextureQuad quad = TextureQuad::FromTop(x, y, w, h, scene::windowSize().height, s0, t0, s1, t1);
  quad.Transform(transform);

  ScopedBlendState saved;
  ScopedBlendState::BlendPremultiplied();
  program->use();
  program->setBuiltinUniforms();
  scene::gl::bindTexture2D(m_pRenderTexture->textureName());
  quad.Draw();
}

int CDisplayTexture::DrawTexture(CDisplayTexture* source, float x, float y, float w, float h,
                                 float maxS, float maxT, const AFFINE_TRANSFORM* transform,
                                 const scene::PixelRect* clip) {
  if (!m_pRenderTexture || !source || !source->m_pRenderTexture) return 0;
  // The program of the filter last set on the source, with the uniforms that call loaded.
  const std::shared_ptr<scene::Program>& program = source->m_pRenderTexture->program();
  if (!program) return 0;
  // This target's own height turns y from the top into GL's bottom-up coordinates.
  TextureQuad quad = TextureQuad::FromTop(x, y, w, h, float(m_nHeight), maxS, maxT);
  quad.Transform(transform);

  ScopedTarget target(*m_pRenderTexture, clip);
  // Declared after target, so it is destroyed first: the blend state is restored before end()
  // closes the pass.
  ScopedBlendState saved;
  ScopedBlendState::BlendPremultiplied();
  program->use();
  program->setBuiltinUniforms();
  scene::gl::bindTexture2D(source->m_pRenderTexture->textureName());
  quad.Draw();
  return 0;
}

int CDisplayTexture::DrawTexture2D(CTexture2D* texture, float x, float y, float w, float h,
                                   float maxS, float maxT, bool blend) {
  const TextureRect rect{x, y, w, h};
  return DrawTexture2D(texture, std::span(&rect, 1), maxS, maxT, blend);
}

int CDisplayTexture::DrawTexture2D(CTexture2D* texture, std::span<const TextureRect> rects,
                                   float maxS, float maxT, bool blend) {
  if (!m_pRenderTexture || !texture) return 0;
  ScopedTarget target(*m_pRenderTexture);
  ScopedBlendState saved;
  if (blend) {
    ScopedBlendState::BlendPremultiplied();
  } else {
    ScopedBlendState::Disable();
  }
  texture->DrawInTarget(rects, float(m_nHeight), maxS, maxT);
  return 0;
}

int CDisplayTexture::DrawTextures2D(std::span<CTexture2D* const> textures,
                                    std::span<const TextureRect> rects, float maxS, float maxT,
                                    bool blend) {
  if (!m_pRenderTexture || textures.empty()) return 0;
  ScopedTarget target(*m_pRenderTexture);
  ScopedBlendState saved;
  if (blend) {
    ScopedBlendState::BlendPremultiplied();
  } else {
    ScopedBlendState::Disable();
  }
  // Pairs stop at the shorter span, so three textures and two rectangles give two draws. A null
  // texture skips its pair without shifting the rest.
  const std::size_t count = std::min(textures.size(), rects.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (textures[i]) textures[i]->DrawInTarget(rects.subspan(i, 1), float(m_nHeight), maxS, maxT);
  }
  return 0;
}

int CDisplayTexture::WritePixels(const scene::PixelRect& rect, const std::uint8_t* pixels,
                                 int rowPixels) {
  if (!m_pRenderTexture) return -1;
  // Clips rect to the texture: x = −10 with width 50, on a texture 30 wide, gives left 0 and right
  // 30.
  const int left = std::max(rect.x, 0), bottom = std::max(rect.y, 0);
  const int right = std::min(rect.x + rect.width, m_nWidth);
  const int top = std::min(rect.y + rect.height, m_nHeight);
  if (!pixels || right <= left || top <= bottom) return 0;
  // The first kept pixel lies (left − rect.x) columns and (bottom − rect.y) rows into the source;
  // in the example that is 10 columns, 40 bytes, in.
  const std::uint8_t* first =
      pixels + 4 * (std::size_t(bottom - rect.y) * std::size_t(rowPixels) + std::size_t(left - rect.x));
  // The unpack row length and alignment are saved here and put back after the upload. A row length
  // left at rowPixels would make later uploads that pass packed rows, such as
  // CTexture2D::SetPixels, read their rows at the wrong stride.
  GLint rowLength = 0, alignment = 4;
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // GL then steps rowPixels pixels from one row to the next, so a part of a wider image uploads
  // without being copied first.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  scene::gl::bindTexture2D(m_pRenderTexture->textureName());
  glTexSubImage2D(GL_TEXTURE_2D, 0, left, bottom, right - left, top - bottom, GL_RGBA,
                  GL_UNSIGNED_BYTE, first);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  return 0;
}

int CDisplayTexture::ReadPixels(void* buffer, const scene::PixelRect* rect) {
  if (!m_pRenderTexture) return -1;
  const scene::PixelRect whole{0, 0, m_nWidth, m_nHeight};
  const scene::PixelRect& r = rect ? *rect : whole;
  // A null rect reads the whole target and sizes the buffer from it, but the rect handed on to
  // readPixels is still the caller's pointer, null included.
  if (r.width <= 0 || r.height <= 0) return -1;
  const size_t bytes = size_t(r.width) * size_t(r.height) * 4;
  const bool ok = m_pRenderTexture->readPixels(
      std::span<uint8_t>(static_cast<uint8_t*>(buffer), bytes), rect);
  return ok ? 0 : -1;
}

void CDisplayTexture::DrawSignFrame(const skpoint corners[4], int x, int y, int w, int h) {
  if (!m_pRenderTexture || w <= 0 || h <= 0) return;
  const AFFINE_TRANSFORM toTexture = CanvasToTextureTransform(m_nWidth, m_nHeight, {x, y, w, h});
  scene::Point frame[4];
  for (int k = 0; k < 4; ++k) {
    const skpoint p = AffineApplyToPoint(corners[k], toTexture);
    frame[k] = {p.x, p.y};
  }

  ScopedTarget target(*m_pRenderTexture);
  ScopedBlendState saved;
  ScopedBlendState::BlendPremultiplied();
  // The global draw colour is saved here and restored after the frame, so later primitive drawing
  // keeps its colour.
  const scene::Color4F previous = scene::draw::color();
  const auto& [r, g, b, a] = kTempSignFrameColor;
  scene::draw::setColor(scene::Color4F{r, g, b, a});
  scene::draw::poly(frame, true);
  scene::draw::setColor(previous);
}
