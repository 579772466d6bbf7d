/*
 * Draws a text layer's text into the render target of a display texture. RenderText checks its
 * inputs, begins the target and saves blend and line state in scopes. It then builds the
 * canvas-to-texture transform and may draw the Bézier guide. It zeroes the bounds of the font's
 * shared draw record and draws either a wrapped block or one character at a time along the path.
 * Each draw sets the transform and colour in that shared record before rendering. The box
 * collected in the record is finally mapped back into canvas coordinates.
 */
#include "RenderText.h"

#include <FTGL/ftgl.h>
#include <epoxy/gl.h>

#include <algorithm>

#include "CopyFile.h"
#include "DisplayTexture.h"
#include "DrawPrimitives.h"
#include "GlyphBatch.h"
#include "MeshFont.h"
#include "OutlineFont.h"
#include "RenderTexture.h"
#include "ScopedBlendState.h"
#include "TextureFont.h"

namespace {

// Line width and smoothing, put back when it goes: the caller's context is not ours to change.
class ScopedLineState {
 public:
  ScopedLineState() {
    glGetFloatv(GL_LINE_WIDTH, &m_width);
    m_smooth = glIsEnabled(GL_LINE_SMOOTH);
    glGetIntegerv(GL_LINE_SMOOTH_HINT, &m_hint);
  }
  ~ScopedLineState() {
    glLineWidth(m_width);
    if (m_smooth) {
      glEnable(GL_LINE_SMOOTH);
    } else {
      glDisable(GL_LINE_SMOOTH);
    }
    glHint(GL_LINE_SMOOTH_HINT, GLenum(m_hint));
  }
  ScopedLineState(const ScopedLineState&) = delete;
  ScopedLineState& operator=(const ScopedLineState&) = delete;

 private:
  GLfloat m_width = 1;
  GLboolean m_smooth = GL_FALSE;
  GLint m_hint = GL_DONT_CARE;
};

// A canvas point (X, Y) lands at ((X − vx)·tw/vw, th − (Y − vy)·th/vh).
AFFINE_TRANSFORM canvasToTexture(float tw, float th, const int view[4]) {
  // For example, view {100, 50, 200, 100} on a 400×200 texture sends canvas (100, 50) to (0, 200)
  // and (300, 150) to (400, 0): x is scaled by 2 and y is flipped.
  const float vx = float(view[0]), vy = float(view[1]), vw = float(view[2]), vh = float(view[3]);
  return AffineMake(tw / vw, 0, 0, -th / vh, -vx * tw / vw, vy * th / vh + th);
}

// The guide is drawn in a fixed orange as 100 segments through the four mapped control points.
void drawPathGuide(const TEXT_DRAWING_FORMAT& f, const AFFINE_TRANSFORM& toTexture) {
  auto map = [&](float x, float y) {
    const skpoint p = AffineApplyToPoint({x, y}, toTexture);
    return scene::Point{p.x, p.y};
  };
  scene::draw::setColor(scene::Color4F{1.0f, 0.5f, 0.0f, 1.0f});
  scene::draw::cubicBezier(map(f.BPx0, f.BPy0), map(f.BPx1, f.BPy1), map(f.BPx2, f.BPy2),
                           map(f.BPx3, f.BPy3), 100);
}

FTGL::TextAlignment blockAlignment(int align) {
  switch (align) {
    case 1: return FTGL::ALIGN_CENTER;
    case 2: return FTGL::ALIGN_RIGHT;
    case 3: return FTGL::ALIGN_JUSTIFY;
    // Any alignment value other than 1, 2 or 3 lays the block out flush left.
    default: return FTGL::ALIGN_LEFT;
  }
}

void renderBlock(const std::wstring& text, const TEXT_DRAWING_FORMAT& f, const AFFINE_TRANSFORM& toTexture,
                 CRenderFont& font) {
  GLYPH_DRAW_INFO& info = font.DrawInfo();
  // The block's origin is the path's first point, with y flipped before the result is mapped into
  // the texture.
  info.transform = AffineConcat(AffineScale(AffineTranslate(AffineIdentity(), f.BPx0, f.BPy0), 1, -1), toTexture);
  info.colour = f.FontColor;
  FTSimpleLayout layout;
  layout.SetFont(font.GetTextureFont());
  layout.SetLineLength(float(f.LineW));
  layout.SetLineSpacing(f.LineS);
  layout.SetAlignment(blockAlignment(f.Align));
  font.GetTextureFont()->SetDrawInfo(&info);
  // A length of −1 lays out the whole string.
  layout.Render(text.c_str(), -1, FTPoint(0, 0, 0), FTGL::RENDER_ALL);
}

void renderPath(const std::wstring& text, const TEXT_DRAWING_FORMAT& f, const AFFINE_TRANSFORM& toTexture,
                CRenderFont& font) {
  std::vector<CHARACTER_INFO> placed;
  // Places are measured before the outset changes; the texture font, which sets the advances, does
  // not take the outset.
  GetPathPoints(&f, text, placed, f.Align, f.Spacing, font.GetTextureFont());
  // SetOutset returns early for a change under 0.0001, so a repeated EScale costs no glyph
  // rebuild.
  font.SetOutset(f.EScale);
  GLYPH_DRAW_INFO& info = font.DrawInfo();
  const FTPoint origin(0, 0, 0);
  for (const CHARACTER_INFO& c : placed) {
    const AFFINE_TRANSFORM glyph = AffineScale(
        AffineRotate(AffineTranslate(AffineIdentity(), c.position.x, c.position.y), c.angle), 1, -1);
    info.transform = AffineConcat(glyph, toTexture);
    // Without bEdge only the letter is drawn. bEFilled chooses whether the edge goes through the
    // mesh font before the letter or through the outline font after it.
    if (f.bEdge && f.bEFilled) {
      info.colour = f.EdgeColor;
      font.GetPolygonFont()->SetDrawInfo(&info);
      // Each place holds one character, so exactly one is rendered.
      font.GetPolygonFont()->Render(c.character.c_str(), 1, origin);
    }
    info.colour = f.FontColor;
    font.GetTextureFont()->SetDrawInfo(&info);
    font.GetTextureFont()->Render(c.character.c_str(), 1, origin, FTPoint(), FTGL::RENDER_ALL);
    if (f.bEdge && !f.bEFilled) {
      info.colour = f.EdgeColor;
      font.GetOutlineFont()->SetDrawInfo(&info);
      font.GetOutlineFont()->Render(c.character.c_str(), 1, origin, FTPoint(), FTGL::RENDER_ALL);
    }
  }
}

// The bounding box of a texture rectangle mapped back into the canvas, truncated.
void canvasBounds(const float* rect, const AFFINE_TRANSFORM& toTexture, int* bounds) {
  // All four corners are mapped back because the transform flips y, so the texture's top-left
  // corner is not the canvas's top-left corner. With the example view above, texture rect {0, 0,
  // 400, 200} gives bounds {100, 50, 200, 100}.
  const AFFINE_TRANSFORM back = AffineInvert(toTexture);
  const float xs[] = {rect[0], rect[0] + rect[2]}, ys[] = {rect[1], rect[1] + rect[3]};
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool first = true;
  for (float x : xs) {
    for (float y : ys) {
      const skpoint p = AffineApplyToPoint({x, y}, back);
      x0 = first ? p.x : std::min(x0, p.x);
      y0 = first ? p.y : std::min(y0, p.y);
      x1 = first ? p.x : std::max(x1, p.x);
      y1 = first ? p.y : std::max(y1, p.y);
      first = false;
    }
  }
  // The int casts truncate toward zero.
  bounds[0] = int(x0);
  bounds[1] = int(y0);
  bounds[2] = int(x1 - x0);
  bounds[3] = int(y1 - y0);
}

}  // namespace

int RenderText(CDisplayTexture* texture, const std::string& text, const TEXT_DRAWING_FORMAT* format,
               const int view[4], CRenderFont* font, int* bounds, bool showPath) {
  // An empty text returns here, before bounds is written.
  if (text.empty()) return -1;
  if (!texture || !format || !view || !font || !font->HasFonts() || !bounds) return -1;
  // A zero view width or height would divide by zero in the transform.
  if (view[2] <= 0 || view[3] <= 0) return -1;
  scene::RenderTexture* target = texture->GetRenderTexture();
  if (!target) return -1;

  // The inner braces end the blend and line scopes before the target ends, so state is put back
  // while the target is still bound.
  target->begin();
  {
    ScopedBlendState blend;
    ScopedBlendState::BlendPremultiplied();
    ScopedLineState lines;
    glLineWidth(format->EWidth);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);

    const AFFINE_TRANSFORM toTexture =
        canvasToTexture(float(texture->GetWidth()), float(texture->GetHeight()), view);
    if (showPath) drawPathGuide(*format, toTexture);

    const std::wstring wide = Utf8ToWide(text);
    GLYPH_DRAW_INFO& info = font->DrawInfo();
    // The box starts at zero, so what is read afterwards covers only this call's letters.
    std::fill(std::begin(info.bounds), std::end(info.bounds), 0.0f);
    info.textStyle = format->TextStyleIndex;
    {
      // The batch's scope closes before the bounds are read.
      CGlyphBatch batch(info.textStyle);
      // TxtMode 1 gives a block; any other value follows the path.
      if (format->TxtMode == 1) {
        renderBlock(wide, *format, toTexture, *font);
      } else {
        renderPath(wide, *format, toTexture, *font);
      }
    }
    // When nothing was drawn the zero box maps back to a single point: with the example view,
    // {100, 150, 0, 0}.
    canvasBounds(info.bounds, toTexture, bounds);
  }
  target->end();
  return 0;
}
