// Text layer operations: each logs the value before and after the change.
#include "Database.h"
#include "PaintCanvas.h"
#include "StoredNumbers.h"
#include "TextLayer.h"

// Sets *result to -1 when the id is missing, -2 when the layer is not a text layer, and 0
// otherwise. The layer is returned only when *result is 0.
CTextLayer* CPaintCanvas::FindTextLayer(int id, int* result) const {
  CVirtualLayer* layer = Layer_Find(id);
  *result = !layer ? -1 : layer->GetLayerType() != kLayerTypeText ? -2 : 0;
  return *result == 0 ? static_cast<CTextLayer*>(layer) : nullptr;
}

int CPaintCanvas::Text_SetText(int id, const std::string& text) {
  int rc;
  CTextLayer* layer = FindTextLayer(id, &rc);
  if (!layer) return rc;
  // The old text is copied before the change, so the event holds both the new and the previous
  // value.
  const std::string old = layer->GetText();
  layer->SetText(text);
  LogEvent(kEventTextSetText, {float(id)}, text, old);
  return 0;
}

int CPaintCanvas::Text_SetFont(int id, const std::string& path, int size, unsigned encoding) {
  int rc;
  CTextLayer* layer = FindTextLayer(id, &rc);
  if (!layer) return rc;
  std::string oldPath;
  int oldSize = 0, oldEncoding = 0;
  layer->GetFontInfo(&oldPath, &oldSize, &oldEncoding);
  // The event is logged only when the font is accepted, carrying new and old size, encoding and
  // path.
  rc = layer->SetFont(path, size, encoding);
  if (rc == 0)
    LogEvent(kEventTextSetFont,
             {float(id), float(size), float(encoding), float(oldSize),
              float(static_cast<unsigned>(oldEncoding))},
             path, oldPath);
  return rc;
}

int CPaintCanvas::Text_SetFormat(int id, const TEXT_DRAWING_FORMAT& format, int commit) {
  int rc;
  CTextLayer* layer = FindTextLayer(id, &rc);
  if (!layer) return rc;
  const TEXT_DRAWING_FORMAT old = *layer->GetCommittedFormat();
  layer->SetFormat(&format, commit);
  // Logged only while recording and when the low byte of commit is 1. The old value is the
  // committed format, not the one being shown.
  if (m_bRecord && (commit & 0xff) == 1)
    LogEvent(kEventTextSetFormat, {float(id)}, CDatabase::EncodeTextFormat(format),
             CDatabase::EncodeTextFormat(old));
  return 0;
}

// Reapplies a logged text value during undo or redo. The font's size and encoding come back
// through the storednumbers conversions, and an unknown class returns -1.
int CPaintCanvas::Text_SetLogged(int eventClass, int id, const std::string& value, float a,
                                 float b) {
  switch (eventClass) {
    case kEventTextSetFont:
      return Text_SetFont(id, value, storednumbers::eventInt(a), storednumbers::eventWord(b));
    case kEventTextSetText:
      return Text_SetText(id, value);
    case kEventTextSetFormat: {
      TEXT_DRAWING_FORMAT format = DefaultTextFormat();
      CDatabase::DecodeTextFormat(value, format);
      return Text_SetFormat(id, format, 1);
    }
    default:
      return -1;
  }
}

int CPaintCanvas::Text_SetRenderFlag(int id, int flag) {
  int rc;
  CTextLayer* layer = FindTextLayer(id, &rc);
  if (!layer) return rc;
  // Only the low byte of flag reaches the layer.
  return layer->SetRenderFlag(flag & 0xff);
}

int CPaintCanvas::Text_GetFont(int id, std::string* path, int* size, int* encoding) const {
  int rc;
  CTextLayer* layer = FindTextLayer(id, &rc);
  if (!layer) return rc;
  return layer->GetFontInfo(path, size, encoding);
}

std::string CPaintCanvas::Text_GetText(int id) const {
  int rc;
  CTextLayer* layer = FindTextLayer(id, &rc);
  // When no text layer is found, the error code comes back as its decimal text.
  return layer ? layer->GetText() : std::to_string(rc);
}

const TEXT_DRAWING_FORMAT* CPaintCanvas::Text_GetFormat(int id) const {
  int rc;
  CTextLayer* layer = FindTextLayer(id, &rc);
  return layer ? layer->GetFormat() : nullptr;
}
