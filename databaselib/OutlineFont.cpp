/*
 * Draws glyph edges as closed polylines. The font makes a COutlineGlyph for each glyph. Its
 * constructor walks the FreeType outline through Flattener's callbacks, turning lines and curves
 * into point lists, then gives each point a miter vector with computeOutsetVectors. Render scales
 * those vectors by the font's current outset at each call, so changing the outset needs no
 * rebuild. Each contour then goes, with the font's draw info, to the outline drawing function.
 */
#include "OutlineFont.h"

#include FT_OUTLINE_H

#include <cmath>
#include <vector>

namespace {

// Each conic or cubic curve becomes eight straight segments.
constexpr int kCurveSteps = 8;

struct OutlinePoint {
  double x, y;    // 26.6 units
  double ox, oy;  // 26.6 units per pixel of outset
};
using Contour = std::vector<OutlinePoint>;

// Collects the flattened contours of an outline.
struct Flattener {
  std::vector<Contour> contours;
  // The last point added, which is where the next curve starts.
  double lastX = 0, lastY = 0;

  void add(double x, double y) {
    Contour& c = contours.back();
    // A point equal to the one before is dropped.
    if (!c.empty() && c.back().x == x && c.back().y == y) return;
    c.push_back({x, y, 0, 0});
    lastX = x;
    lastY = y;
  }

  static Flattener& of(void* user) { return *static_cast<Flattener*>(user); }

  static int moveTo(const FT_Vector* to, void* user) {
    Flattener& f = of(user);
    // FreeType opens every contour with a move, so add always finds a contour to append to.
    f.contours.emplace_back();
    f.add(double(to->x), double(to->y));
    return 0;
  }
  static int lineTo(const FT_Vector* to, void* user) {
    of(user).add(double(to->x), double(to->y));
    return 0;
  }
  static int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    Flattener& f = of(user);
    const double x0 = f.lastX, y0 = f.lastY;
    for (int i = 1; i <= kCurveSteps; ++i) {
      // t runs from 1/8 to 1; the point at t = 0 is already the last one added.
      const double t = double(i) / kCurveSteps, s = 1 - t;
      f.add(s * s * x0 + 2 * s * t * double(c->x) + t * t * double(to->x),
            s * s * y0 + 2 * s * t * double(c->y) + t * t * double(to->y));
    }
    return 0;
  }
  static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    Flattener& f = of(user);
    const double x0 = f.lastX, y0 = f.lastY;
    for (int i = 1; i <= kCurveSteps; ++i) {
      const double t = double(i) / kCurveSteps, s = 1 - t;
      const double a = s * s * s, b = 3 * s * s * t, d = 3 * s * t * t, e = t * t * t;
      f.add(a * x0 + b * double(c1->x) + d * double(c2->x) + e * double(to->x),
            a * y0 + b * double(c1->y) + d * double(c2->y) + e * double(to->y));
    }
    return 0;
  }
};

// Unit outward normal of the edge from a to b.
void outwardNormal(const OutlinePoint& a, const OutlinePoint& b, bool clockwise, double& nx, double& ny) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  // A zero-length edge gives a zero normal instead of dividing by zero.
  if (length == 0) {
    nx = ny = 0;
    return;
  }
  // Filled regions lie right of clockwise contours and left of counter-clockwise ones.
  nx = clockwise ? -dy / length : dy / length;
  ny = clockwise ? dx / length : -dx / length;
}

void computeOutsetVectors(Contour& contour, bool clockwise) {
  const std::size_t n = contour.size();
  // A closing point equal to the first is dropped; the modulo indexing below already joins the
  // last point back to the first.
  if (n > 1 && contour.front().x == contour.back().x && contour.front().y == contour.back().y) {
    contour.pop_back();
  }
  const std::size_t count = contour.size();
  if (count < 2) return;
  for (std::size_t i = 0; i < count; ++i) {
    const OutlinePoint& prev = contour[(i + count - 1) % count];
    const OutlinePoint& next = contour[(i + 1) % count];
    double n1x, n1y, n2x, n2y;
    outwardNormal(prev, contour[i], clockwise, n1x, n1y);
    outwardNormal(contour[i], next, clockwise, n2x, n2y);
    // The miter moves the point so that both edges move by exactly one unit.
    const double cosine = n1x * n2x + n1y * n2y;
    double mx = n1x + n2x, my = n1y + n2y;
    // (n1 + n2)/(1 + cos) moves each edge by exactly 1. At a right angle, n1 = (1,0) and n2 =
    // (0,1) give (1,1); on a straight run it gives n itself. Near a full reversal the division
    // would blow up, so n1 alone is used.
    if (1 + cosine > 1e-6) {
      mx /= 1 + cosine;
      my /= 1 + cosine;
    } else {
      mx = n1x;
      my = n1y;
    }
    // Multiplied by 64 to give 26.6 units per pixel of outset.
    contour[i].ox = mx * 64;
    contour[i].oy = my * 64;
  }
}

class COutlineGlyph : public FTGlyph {
 public:
  COutlineGlyph(FT_GlyphSlot slot, const COutlineFont& font)
      : FTGlyph(slot), m_font(font), m_advance(slot->advance.x / 64.0, 0.0) {
    // A glyph that is not an outline keeps no contours: it draws nothing but still advances.
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
    static const FT_Outline_Funcs funcs{Flattener::moveTo, Flattener::lineTo, Flattener::conicTo,
                                        Flattener::cubicTo, 0, 0};
    Flattener flattener;
    if (FT_Outline_Decompose(&slot->outline, &funcs, &flattener) != 0) return;
    // FreeType's TrueType orientation is clockwise, with the fill on the right.
    const bool clockwise = FT_Outline_Get_Orientation(&slot->outline) == FT_ORIENTATION_TRUETYPE;
    for (Contour& contour : flattener.contours) computeOutsetVectors(contour, clockwise);
    m_contours = std::move(flattener.contours);
  }

  const FTPoint& Render(const FTPoint& pen, int) override {
    GLYPH_DRAW_INFO* info = m_font.DrawInfo();
    // Without draw info the glyph only advances the pen.
    if (!info) return m_advance;
    const double outset = m_font.GetOutset();
    std::vector<float> xs, ys;
    for (const Contour& contour : m_contours) {
      if (contour.empty()) continue;
      xs.clear();
      ys.clear();
      for (const OutlinePoint& p : contour) {
        // The point plus outset times its vector, turned from 26.6 units into pixels and moved to
        // the pen.
        xs.push_back(float(p.x + outset * p.ox) / 64.0f + pen.Xf());
        ys.push_back(float(p.y + outset * p.oy) / 64.0f + pen.Yf());
      }
      GetGlyphDrawFunctions().outline(xs.data(), ys.data(), int(xs.size()), true, info);
    }
    return m_advance;
  }

 private:
  const COutlineFont& m_font;
  FTPoint m_advance;
  std::vector<Contour> m_contours;
};

}  // namespace

COutlineFont::COutlineFont(const char* path) : FTFont(path) {
  // Unhinted like the extractor's meshes, so letters and their edges line up.
  GlyphLoadFlags(FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
}

// The glyph keeps a reference to this font and reads its outset and draw info at every render.
FTGlyph* COutlineFont::MakeGlyph(FT_GlyphSlot slot) { return new COutlineGlyph(slot, *this); }
