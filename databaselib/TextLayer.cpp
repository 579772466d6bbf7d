#include "TextLayer.h"

#include <algorithm>
#include <cmath>

#include "Database.h"
#include "DisplayTexture.h"

TEXT_DRAWING_FORMAT DefaultTextFormat() {
  TEXT_DRAWING_FORMAT f;
  f.FontColor = 0xff208060u;
  f.EdgeColor = 0xff208060u;
  f.TxtMode = 0;
  f.Spacing = 1.0f;
  f.BPx0 = 0.0f;
  f.BPy0 = 100.0f;
  f.BPx1 = 50.0f;
  f.BPy1 = 100.0f;
  f.BPx2 = 700.0f;
  f.BPy2 = 100.0f;
  f.BPx3 = 800.0f;
  f.BPy3 = 100.0f;
  f.bEdge = 0;
  f.bEFilled = 0;
  f.EScale = 1.0f;
  f.EWidth = 2.0f;
  f.Align = 0;
  f.LineW = 400;
  f.LineS = 1.0f;
  f.TextStyleIndex = 0;
  return f;
}

namespace {

// Truncated to an integer, then toward zero to a multiple of 64.
int cellFloor(float v) {
  const int i = static_cast<int>(v);
  return i / 64 * 64;
}

}  // namespace

CTextLayer::CTextLayer(const sk_layer_info& info, int viewX, int viewY, int viewW, int viewH,
                       CDatabase* database, LAYER_EVENT_FUNC eventFunc, void* context,
                       int version)
    : CVirtualLayer(database, info, viewX, viewY, viewW, viewH, eventFunc, context),
      m_formatLive(DefaultTextFormat()) {
  SetState(kLayerStateDone);
  if (m_pDatabase) {
    m_pDatabase->TEXT_GetText(m_strText, m_nLayerID, version);
    std::string path;
    int size = 0;
    unsigned encoding = 0;
    m_pDatabase->TEXT_GetFontInfo(path, size, encoding, m_nLayerID, version);
    if (path.empty()) {
      path = kDefaultTextFont;
      size = kDefaultTextFontSize;
    }
    if (size > 0) {
      SetFont(path, size, encoding);
      m_pDatabase->TEXT_GetFormat(m_formatLive, m_nLayerID, version);
    }
  } else {
    SetFont(kDefaultTextFont, kDefaultTextFontSize, 0);
  }
  m_formatCommitted = m_formatLive;

  const float xs[] = {m_formatLive.BPx0, m_formatLive.BPx1, m_formatLive.BPx2, m_formatLive.BPx3};
  const float ys[] = {m_formatLive.BPy0, m_formatLive.BPy1, m_formatLive.BPy2, m_formatLive.BPy3};
  const int minX = cellFloor(*std::min_element(std::begin(xs), std::end(xs)));
  const int maxX = cellFloor(*std::max_element(std::begin(xs), std::end(xs)));
  const int minY = cellFloor(*std::min_element(std::begin(ys), std::end(ys)));
  const int maxY = cellFloor(*std::max_element(std::begin(ys), std::end(ys)));
  m_rectRendered.x = minX + m_nOffsetX - 128;
  m_rectRendered.y = minY + m_nOffsetY - 128;
  m_rectRendered.w = maxX + m_nOffsetX + 128 - m_rectRendered.x;
  m_rectRendered.h = maxY + m_nOffsetY + 128 - m_rectRendered.y;
}

CTextLayer::~CTextLayer() = default;

LayerRect CTextLayer::GetBoundRect() {
  if (m_nWidth != 0 && m_nHeight != 0)
    return LayerRect{m_nLeft + m_nOffsetX, m_nTop + m_nOffsetY, m_nWidth, m_nHeight};
  return m_rectRendered;
}

int CTextLayer::Clear(CDisplayTexture*, int) {
  m_strText.clear();
  return 0;
}

int CTextLayer::UpdateInfoToTexture(CDisplayTexture* display) {
  if (GetState() == kLayerStateDone) return -1;
  // The text itself is drawn by the text renderer once fonts are loaded; the texture gets the
  // layer's filter and opacity either way.
  if (display) display->SetFilter(GetFirstFilter(), static_cast<float>(m_nAlpha) / 255.0f);
  SetState(kLayerStateDone);
  return kLayerLoadApplied;
}

int CTextLayer::WaitRefreshDone(CDisplayTexture* display) {
  UpdateInfoToTexture(display);
  return 0;
}

int CTextLayer::SetText(const std::string& text) {
  m_strText = text;
  return 0;
}

int CTextLayer::SetFont(const std::string& path, int size, unsigned encoding) {
  m_strFontPath = path;
  m_nFontSize = size;
  m_nFontEncoding = encoding;
  return 0;
}

int CTextLayer::GetFontInfo(std::string* path, int* size, int* encoding) const {
  if (path) *path = m_strFontPath;
  if (size) *size = m_nFontSize;
  if (encoding) *encoding = static_cast<int>(m_nFontEncoding);
  return 0;
}

int CTextLayer::SetFormat(const TEXT_DRAWING_FORMAT* format, int commit) {
  if (!format) return 0;
  m_formatLive = *format;
  if (commit) m_formatCommitted = *format;
  return 0;
}

int CTextLayer::SetRenderFlag(int flag) {
  m_bShowPath = flag;
  return 0;
}
