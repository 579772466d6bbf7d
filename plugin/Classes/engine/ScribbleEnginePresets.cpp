// The blur types: preset level strokes painted across the photo.
#include <vector>

#include "ScribbleEngine.h"
#include "StrokeSettings.h"

namespace {

using namespace stroke;

constexpr float kPointInterval = 0.005f;
constexpr int kPointSpacing = 50;

// One straight stroke, its ends as fractions (num / den) of the image layer's width and height.
struct Fraction {
  int num, den;
};
struct PresetStroke {
  Fraction x0, y0, x1, y1;
  std::uint32_t colour;
  bool vertical;
};

constexpr std::uint32_t kLevel1 = 0xFFF6CC, kLevel2 = 0xFFCC99, kLevel3 = 0xFFA066, kLevel4 = 0xB36333,
                        kLevel5 = 0x6F3500;

std::vector<PresetStroke> strokesOf(int type) {
  auto h = [](Fraction y, Fraction from, Fraction to, std::uint32_t c) { return PresetStroke{from, y, to, y, c, false}; };
  auto v = [](Fraction x, Fraction from, Fraction to, std::uint32_t c) { return PresetStroke{x, from, x, to, c, true}; };
  switch (type) {
    case 1: return {h({1, 2}, {1, 3}, {2, 3}, kLevel5)};
    case 2:
      return {h({1, 10}, {1, 5}, {4, 5}, kLevel5), h({3, 10}, {1, 5}, {4, 5}, kLevel4),
              h({5, 10}, {1, 5}, {4, 5}, kLevel3), h({7, 10}, {1, 5}, {4, 5}, kLevel2),
              h({9, 10}, {1, 5}, {4, 5}, kLevel1)};
    case 3:
      return {v({9, 10}, {1, 4}, {3, 4}, kLevel5), v({7, 10}, {1, 4}, {3, 4}, kLevel4),
              v({5, 10}, {1, 4}, {3, 4}, kLevel3), v({3, 10}, {1, 4}, {3, 4}, kLevel2),
              v({1, 10}, {1, 4}, {3, 4}, kLevel1), h({5, 100}, {3, 5}, {4, 5}, kLevel5),
              h({95, 100}, {1, 5}, {2, 5}, kLevel1)};
    case 4:
      return {v({9, 10}, {1, 4}, {3, 4}, kLevel1), v({7, 10}, {1, 4}, {3, 4}, kLevel2),
              v({5, 10}, {1, 4}, {3, 4}, kLevel3), v({3, 10}, {1, 4}, {3, 4}, kLevel4),
              v({1, 10}, {1, 4}, {3, 4}, kLevel5), h({5, 100}, {1, 5}, {2, 5}, kLevel5),
              h({95, 100}, {3, 5}, {4, 5}, kLevel1)};
    default: return {};
  }
}

// In double from the integer rectangle, handed on as float like the rest of a stroke's points.
float at(int origin, int size, Fraction f) { return float(origin + double(size) * f.num / f.den); }

}  // namespace

void ScribbleEngine::setBlurType(int type) {
  if (!m_SKContext || !hasPhoto()) return;
  const std::uint64_t number = stopWith(true);
  // The preset's steps are one change: a full disk takes them all back and the levels stay.
  if (beginChange("The blur type")) {
    applyBlurPreset(type, {m_photo.imageLayerID, m_photo.levelLayerID, m_photo.scribbleLayerID}, m_nBlurMode == 2);
    if (endChange("The blur type")) m_nBlurType = type;
  }
  auto deferred = [this, number] {
    // A stroke, a cut or another preset since then has a newer number and its own chain.
    if (!m_worker.isNewest(number)) return;
    stopWith(false);
    queue(kCutOutWatershedAndBlur, number);
  };
  if (m_host)
    m_host->scheduleAfter(0.3, deferred);
  else
    deferred();
}

void ScribbleEngine::applyBlurPreset(int type, const PhotoLayers::Ids& layers, bool levelMode) {
  const int level = layers.level;
  Doc_Layer_SetVisible(m_SKContext, level, 1);
  Doc_Layer_SetActive(m_SKContext, level);
  Doc_Layer_Clear(m_SKContext, level);
  Doc_WaitRefreshDone(m_SKContext);
  if (!m_hBrushDrawBlur) {
    m_hBrushDrawBlur = Doc_Brush_CreateFromPackage(m_SKContext, "pen_1.bru");
    if (m_hBrushDrawBlur) {
      Doc_Brush_SetParam(m_SKContext, m_hBrushDrawBlur, kRadiusLogarithmic, 1.5f);
      Doc_Brush_SetParam(m_SKContext, m_hBrushDrawBlur, kHardness, 1);
      Doc_Brush_SetParam(m_SKContext, m_hBrushDrawBlur, kOpaque, 2);
      Doc_Brush_SetParam(m_SKContext, m_hBrushDrawBlur, kDabsPerBasicRadius, 1);
    }
  }
  if (m_hBrushDrawBlur) {
    // The layers' own image: during an import they are not yet the photo's.
    const cv::Rect r = layerRect(layers.image);
    for (const PresetStroke& s : strokesOf(type))
      draw({at(r.x, r.width, s.x0), at(r.y, r.height, s.y0)}, {at(r.x, r.width, s.x1), at(r.y, r.height, s.y1)},
           s.colour, s.vertical);
  }
  if (!levelMode) {
    // Hidden first, as the switch to cut-out mode logs it: an undo then meets the change of the
    // active layer, which undo() takes back at once, and never shows the level strokes alone.
    Doc_Layer_SetVisible(m_SKContext, level, 0);
    Doc_Layer_SetActive(m_SKContext, layers.scribble);
  }
}

void ScribbleEngine::draw(FocusPoint start, FocusPoint end, std::uint32_t colour, bool vertical) {
  if (!m_hBrushDrawBlur) return;
  auto point = [&](int x, int y, float interval) {
    Doc_StrokeTo(m_SKContext, m_hBrushDrawBlur, colour, x, y, 1.0f, interval);
  };
  const int a = int(start.x), b = int(start.y);
  Doc_BeginOneStroke(m_SKContext);
  point(a, b, kFirstPointInterval);
  if (vertical)
    for (int y = b + kPointSpacing; y <= end.y; y += kPointSpacing) point(a, y, kPointInterval);
  else
    for (int x = a + kPointSpacing; x <= end.x; x += kPointSpacing) point(x, b, kPointInterval);
  point(int(end.x), int(end.y), kPointInterval);
  // The end point once more, and the stroke's end.
  point(int(end.x), int(end.y), kPointInterval);
  Doc_EndOneStroke(m_SKContext);
}
