/*
 * Keeps the transform tool's temporary frame and draws it, either onto the current GL target or
 * into a display texture. SetTempSign stores the four corners and the centre in m_points (corners
 * at 0–3, centre at 4), along with the handle to highlight. Draw and DrawInto do nothing until the
 * mark has been shown, while the Force variants draw whatever points are stored. DrawTempSign
 * works through the shared draw state and puts the previous colour back when it is done.
 */
#include "TempSign.h"

#include "DisplayTexture.h"
#include "DrawPrimitives.h"

namespace {

constexpr scene::Color4F kFrameColor{kTempSignFrameColor[0], kTempSignFrameColor[1],
                                     kTempSignFrameColor[2], kTempSignFrameColor[3]};
constexpr scene::Color4F kHandleColor{1.0f, 1.0f, 1.0f, 0.8f};
constexpr scene::Color4F kHighlightColor{0.0f, 1.0f, 0.0f, 0.8f};
constexpr float kHandleHalfSide = 5.0f;
constexpr float kCentreRadius = 8.0f;
constexpr unsigned kCentreSegments = 50;

scene::Point toPoint(skpoint p) { return {p.x, p.y}; }

// A filled square 2 × kHandleHalfSide (10 units) wide centred on at, then an outline over it; e.g.
// at (100, 50) it covers (95, 45) to (105, 55).
void drawHandle(skpoint at, bool highlighted) {
  const scene::Point from{at.x - kHandleHalfSide, at.y - kHandleHalfSide};
  const scene::Point to{at.x + kHandleHalfSide, at.y + kHandleHalfSide};
  scene::draw::solidRect(from, to, highlighted ? kHighlightColor : kHandleColor);
  scene::draw::rect(from, to);
}

}  // namespace

void CTempSignManagerment::SetTempSign(bool show, const skpoint corners[4], skpoint centre,
                                       int handleID) {
  if (!show) {
    m_bShown = false;
    // Hiding resets only the handle: m_points keep the last frame, so ForceDraw still draws it.
    m_nHandleID = -1;
    return;
  }
  m_bShown = true;
  for (int k = 0; k < 4; ++k) m_points[k] = corners[k];
  m_points[4] = centre;
  m_nHandleID = handleID;
}

void CTempSignManagerment::Draw() const {
  if (m_bShown) ForceDraw();
}

void CTempSignManagerment::DrawInto(CDisplayTexture* target, int x, int y, int w, int h) const {
  if (m_bShown) ForceDrawInto(target, x, y, w, h);
}

void CTempSignManagerment::ForceDraw() const { DrawTempSign(m_points, m_nHandleID); }

void CTempSignManagerment::ForceDrawInto(CDisplayTexture* target, int x, int y, int w, int h) const {
  if (target) target->DrawSignFrame(m_points.data(), x, y, w, h);
}

int DrawTempSign(const std::array<skpoint, 5>& points, int handleID) {
  // The caller's draw colour is saved here and restored after the circle, so the frame colour does
  // not leak into later drawing.
  const scene::Color4F previous = scene::draw::color();
  scene::draw::setColor(kFrameColor);
  const scene::Point frame[4] = {toPoint(points[0]), toPoint(points[1]), toPoint(points[2]),
                                 toPoint(points[3])};
  scene::draw::poly(frame, true);
  for (int k = 0; k < 4; ++k) {
    const skpoint corner = points[k];
    // (k + 1) % 4 wraps corner 3's edge back to corner 0; for k = 1 the corner handle is id 2 and
    // the midpoint of edge 1→2 is id 3.
    const skpoint next = points[(k + 1) % 4];
    drawHandle(corner, handleID == 2 * k);
    drawHandle({(corner.x + next.x) * 0.5f, (corner.y + next.y) * 0.5f}, handleID == 2 * k + 1);
  }
  scene::draw::circle(toPoint(points[4]), kCentreRadius, 0.0f, kCentreSegments, false);
  scene::draw::setColor(previous);
  return 0;
}
