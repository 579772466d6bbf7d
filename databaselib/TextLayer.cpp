/*
 * Builds a text layer from the document's text events and redraws its text into the display
 * texture on each refresh. The constructor reads the text, font and format at the given version,
 * falls back to the default font, and seeds m_rectRendered from the format's four base points.
 * UpdateInfoToTexture then draws with the format shifted by the layer offset and replaces
 * m_rectRendered with the bounds RenderText reports. m_formatLive is what gets drawn;
 * m_formatCommitted changes only at construction or when SetFormat is asked to commit.
 */
#include "TextLayer.h"

#include <algorithm>
#include <cmath>

#include "Database.h"
#include "DefaultFont.h"
#include "DisplayTexture.h"
#include "RenderFont.h"
#include "RenderText.h"

// The four base points lie on y = 100 from x = 0 to x = 800, and the constructor's first guess at
// the drawn bounds comes from them.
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
  // The cast and the integer division both truncate towards zero, so 130.7 gives 130 then 128, and
  // -70.5 gives -70 then -64 (not -128).
  const int i = static_cast<int>(v);
  return i / 64 * 64;
}

}  // namespace

CTextLayer::CTextLayer(const sk_layer_info& info, int viewX, int viewY, int viewW, int viewH,
                       CDatabase* database, LAYER_EVENT_FUNC eventFunc, void* context,
                       int version)
    : CVirtualLayer(database, info, viewX, viewY, viewW, viewH, eventFunc, context),
      m_formatLive(DefaultTextFormat()) {
  // Marked done at once; UpdateInfoToTexture returns -1 and draws nothing until something moves
  // the state away from done, such as ResetState or StartRefresh.
  SetState(kLayerStateDone);
  if (m_pDatabase) {
    m_pDatabase->TEXT_GetText(m_strText, m_nLayerID, version);
    std::string path;
    int size = 0;
    unsigned encoding = 0;
    m_pDatabase->TEXT_GetFontInfo(path, size, encoding, m_nLayerID, version);
    // No font path stored: the default font file at kDefaultTextFontSize is used instead.
    if (path.empty()) {
      path = GetDefaultFontFile();
      size = kDefaultTextFontSize;
    }
    // A stored size of 0 or less skips both the font and the stored format, so the layer keeps the
    // default format and no font object.
    if (size > 0) {
      SetFont(path, size, encoding);
      m_pDatabase->TEXT_GetFormat(m_formatLive, m_nLayerID, version);
    }
  } else {
    SetFont(GetDefaultFontFile(), kDefaultTextFontSize, 0);
  }
  // Both copies start equal, so nothing reads as uncommitted after loading.
  m_formatCommitted = m_formatLive;

  const float xs[] = {m_formatLive.BPx0, m_formatLive.BPx1, m_formatLive.BPx2, m_formatLive.BPx3};
  const float ys[] = {m_formatLive.BPy0, m_formatLive.BPy1, m_formatLive.BPy2, m_formatLive.BPy3};
  const int minX = cellFloor(*std::min_element(std::begin(xs), std::end(xs)));
  const int maxX = cellFloor(*std::max_element(std::begin(xs), std::end(xs)));
  const int minY = cellFloor(*std::min_element(std::begin(ys), std::end(ys)));
  const int maxY = cellFloor(*std::max_element(std::begin(ys), std::end(ys)));
  // A 128-unit margin round the cell-floored extent of the base points, shifted by the layer
  // offset. With the default format and zero offset, xs floor to 0 and 768 and ys to 64, giving x
  // = -128, w = 1024, y = -64, h = 256.
  m_rectRendered.x = minX + m_nOffsetX - 128;
  m_rectRendered.y = minY + m_nOffsetY - 128;
  m_rectRendered.w = maxX + m_nOffsetX + 128 - m_rectRendered.x;
  m_rectRendered.h = maxY + m_nOffsetY + 128 - m_rectRendered.y;
}

CTextLayer::~CTextLayer() = default;  // the font goes first, then the base

LayerRect CTextLayer::GetBoundRect() {
  // Stored bounds are used only when width and height are both nonzero; otherwise the last drawn
  // rectangle is returned, read under the mutex because a refresh may be replacing it.
  if (m_nWidth != 0 && m_nHeight != 0)
    return LayerRect{m_nLeft + m_nOffsetX, m_nTop + m_nOffsetY, m_nWidth, m_nHeight};
  std::lock_guard lock(m_mutexRendered);
  return m_rectRendered;
}

int CTextLayer::Clear(CDisplayTexture*, int) {
  m_strText.clear();
  return 0;
}

int CTextLayer::UpdateInfoToTexture(CDisplayTexture* display) {
  if (GetState() == kLayerStateDone) return -1;
  if (display && IsVisible() && m_pRenderFont) {
    // Only a copy is shifted by the layer offset, so m_formatLive stays in layer coordinates.
    TEXT_DRAWING_FORMAT format = m_formatLive;
    const float dx = float(m_nOffsetX), dy = float(m_nOffsetY);
    format.BPx0 += dx, format.BPx1 += dx, format.BPx2 += dx, format.BPx3 += dx;
    format.BPy0 += dy, format.BPy1 += dy, format.BPy2 += dy, format.BPy3 += dy;
    const LayerRect view = GetViewRect();
    const int rect[4] = {view.x, view.y, view.w, view.h};
    // bounds starts as the last drawn rectangle; m_rectRendered takes RenderText's result only
    // when RenderText returns 0.
    int bounds[4] = {m_rectRendered.x, m_rectRendered.y, m_rectRendered.w, m_rectRendered.h};
    if (RenderText(display, m_strText, &format, rect, m_pRenderFont.get(), bounds, m_bShowPath != 0) == 0) {
      std::lock_guard lock(m_mutexRendered);
      m_rectRendered = LayerRect{bounds[0], bounds[1], bounds[2], bounds[3]};
    }
  }
  // A hidden layer's texture still gets the layer's filter and opacity.
  if (display) display->SetFilter(GetFirstFilter(), static_cast<float>(m_nAlpha) / 255.0f);
  // Done whether or not anything was drawn, so later calls return -1 until the state is reset.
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
  if (!m_pRenderFont) m_pRenderFont = std::make_unique<CRenderFont>();
  const int tag = static_cast<int>(encoding);
  // The requested file is tried first, then the default file at the same size and tag; || stops at
  // the first Init that succeeds.
  if (m_pRenderFont->Init(path, size, tag) || m_pRenderFont->Init(GetDefaultFontFile(), size, tag)) {
    return 0;
  }
  // With neither font loaded, the object is dropped so UpdateInfoToTexture's m_pRenderFont check
  // skips drawing.
  m_pRenderFont.reset();
  return kTextFontNotLoaded;
}

int CTextLayer::GetFontInfo(std::string* path, int* size, int* encoding) const {
  // A font object with no faces counts as no font, giving "", 0 and 0.
  const bool loaded = m_pRenderFont && m_pRenderFont->HasFonts();
  if (path) *path = loaded ? m_pRenderFont->GetPath() : std::string();
  if (size) *size = loaded ? m_pRenderFont->GetFaceSize() : 0;
  if (encoding) *encoding = loaded ? m_pRenderFont->GetEncoding() : 0;
  return 0;
}

int CTextLayer::SetFormat(const TEXT_DRAWING_FORMAT* format, int commit) {
  // A null format changes nothing and still returns 0.
  if (!format) return 0;
  m_formatLive = *format;
  if (commit) m_formatCommitted = *format;
  return 0;
}

int CTextLayer::SetRenderFlag(int flag) {
  m_bShowPath = flag;
  return 0;
}
