#pragma once
// The transient mark a transform tool shows over the canvas: a four-cornered frame with a square
// handle at each corner and at the middle of each edge, one of which may be highlighted, and a
// small circle round a fifth point, the centre the tool turns about. Display state only: never
// stored, logged or exported. GL thread only.

#include <array>

#include "AffineTransform.h"

class CDisplayTexture;

// The frame's colour, straight red, green, blue, alpha: orange at 80 % opacity.
inline constexpr std::array<float, 4> kTempSignFrameColor = {1.0f, 0.5f, 0.0f, 0.8f};

// Handle ids: 2k is corner k (k = 0 … 3), 2k + 1 the middle of the edge from corner k to corner
// k + 1 (corner 3's edge runs to corner 0); any other id highlights nothing.
class CTempSignManagerment {
 public:
  CTempSignManagerment() = default;
  virtual ~CTempSignManagerment() = default;

  // Shown: the corners, in order round the frame, the fifth point and the handle are copied.
  // Hidden: the handle becomes −1 and the points stay.
  void SetTempSign(bool show, const skpoint corners[4], skpoint centre, int handleID);

  // When shown, onto the current GL target under the projection in force; the points are GL
  // window points (origin bottom-left, y up).
  void Draw() const;
  // When shown, the frame alone into target, the corners in canvas coordinates of the view
  // rectangle (x, y, w, h) that the target holds.
  void DrawInto(CDisplayTexture* target, int x, int y, int w, int h) const;
  // The same, shown or not.
  void ForceDraw() const;
  void ForceDrawInto(CDisplayTexture* target, int x, int y, int w, int h) const;

  bool IsShown() const { return m_bShown; }
  int GetHandleID() const { return m_nHandleID; }
  const std::array<skpoint, 5>& GetPoints() const { return m_points; }

 private:
  bool m_bShown = false;
  std::array<skpoint, 5> m_points{};
  int m_nHandleID = -1;
};

// The frame, the eight handles (handleID filled green, the others white) and the circle; 0.
int DrawTempSign(const std::array<skpoint, 5>& points, int handleID);
