/*
 * Draws text as filled triangles. Render has the triangle extractor font render the text at the
 * origin, which fills m_strip, the list the font was built with. StripToTriangles turns that list
 * into separate triangles, which are kept per text and moved by the pen when drawn. FaceSize and
 * Outset empty the cache, since the triangles depend on both.
 */
#include "MeshFont.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>

namespace {

struct Vertex {
  float x, y;
  friend bool operator==(const Vertex&, const Vertex&) = default;
  friend bool operator<(const Vertex& a, const Vertex& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }
};
using Triangle = std::array<Vertex, 3>;

// Twice the signed area, computed in double; it is zero for collinear corners such as (0,0),
// (1,1), (2,2): 1·2 − 1·2 = 0.
bool degenerate(const Triangle& t) {
  const double cross = (double(t[1].x) - t[0].x) * (double(t[2].y) - t[0].y) -
                       (double(t[1].y) - t[0].y) * (double(t[2].x) - t[0].x);
  return cross == 0;
}

Triangle sorted(Triangle t) {
  std::sort(t.begin(), t.end());
  return t;
}

}  // namespace

std::vector<float> CMeshFont::StripToTriangles(const std::vector<float>& strip) {
  std::vector<float> triangles;
  // Three floats per vertex (x, y, z), and z is dropped. Triangle i takes vertices i, i+1 and i+2,
  // so fewer than three vertices give no triangles.
  const std::size_t count = strip.size() / 3;
  Triangle previous{};
  bool havePrevious = false;
  for (std::size_t i = 0; i + 2 < count; ++i) {
    Triangle t;
    for (std::size_t k = 0; k < 3; ++k) t[k] = {strip[(i + k) * 3], strip[(i + k) * 3 + 1]};
    if (degenerate(t)) continue;
    const Triangle key = sorted(t);
    // Only the last kept triangle is compared, and the sorted key makes corners in any order
    // match.
    if (havePrevious && key == previous) continue;
    previous = key;
    havePrevious = true;
    for (const Vertex& v : t) {
      triangles.push_back(v.x);
      triangles.push_back(v.y);
    }
  }
  return triangles;
}

bool CMeshFont::FaceSize(unsigned size, unsigned res) {
  m_triangles.clear();
  return m_font.FaceSize(size, res);
}

void CMeshFont::Outset(float outset) {
  m_triangles.clear();
  m_font.Outset(outset);
}

void CMeshFont::Render(const wchar_t* text, int length, FTPoint pen) {
  std::wstring key = length < 0 ? std::wstring(text) : std::wstring(text, std::size_t(length));
  auto found = m_triangles.find(key);
  if (found == m_triangles.end()) {
    m_strip.clear();
    // Rendered at the origin, so one cached entry serves every pen position.
    m_font.Render(key.c_str(), int(key.size()), FTPoint(0, 0, 0));
    found = m_triangles.emplace(std::move(key), StripToTriangles(m_strip)).first;
  }
  if (!m_pDrawInfo) return;
  const std::vector<float>& xy = found->second;
  const std::size_t count = xy.size() / 2;
  if (count == 0) return;
  std::vector<float> xs(count), ys(count);
  for (std::size_t i = 0; i < count; ++i) {
    xs[i] = xy[i * 2] + pen.Xf();
    ys[i] = xy[i * 2 + 1] + pen.Yf();
  }
  GetGlyphDrawFunctions().mesh(xs.data(), ys.data(), int(count), GL_TRIANGLES, m_pDrawInfo);
}
