#pragma once
// A layer of text in one font: its text, its font and its drawing format, each read from the
// document's text events at the layer's version. It stores no cells. Drawing thread only.

#include <string>

#include "DocumentRecords.h"
#include "VirtualLayer.h"

// The font a text layer falls back to, and the size it gets when the document names none.
inline constexpr const char* kDefaultTextFont = "/Library/Fonts/Arial Unicode.ttf";
inline constexpr int kDefaultTextFontSize = 72;

// The format of a new text layer.
TEXT_DRAWING_FORMAT DefaultTextFormat();

class CTextLayer : public CVirtualLayer {
 public:
  // version: the stroke id up to which the document is read, -1 for the newest.
  CTextLayer(const sk_layer_info& info, int viewX, int viewY, int viewW, int viewH,
             CDatabase* database, LAYER_EVENT_FUNC eventFunc, void* context, int version = -1);
  ~CTextLayer() override;

  LayerRect GetBoundRect() override;
  // Empties the text; nothing is logged here.
  int Clear(CDisplayTexture* display, int strokeID) override;
  int UpdateInfoToTexture(CDisplayTexture* display) override;
  int WaitRefreshDone(CDisplayTexture* display) override;

  int SetText(const std::string& text);
  const std::string& GetText() const { return m_strText; }
  int SetFont(const std::string& path, int size, unsigned encoding);
  int GetFontInfo(std::string* path, int* size, int* encoding) const;
  int SetFormat(const TEXT_DRAWING_FORMAT* format, int commit);
  const TEXT_DRAWING_FORMAT* GetFormat() const { return &m_formatLive; }
  const TEXT_DRAWING_FORMAT* GetCommittedFormat() const { return &m_formatCommitted; }
  int SetRenderFlag(int flag);
  int GetRenderFlag() const { return m_bShowPath; }

 private:
  TEXT_DRAWING_FORMAT m_formatLive;
  TEXT_DRAWING_FORMAT m_formatCommitted;
  std::string m_strText;
  std::string m_strFontPath;
  int m_nFontSize = 0;
  unsigned m_nFontEncoding = 0;
  LayerRect m_rectRendered;
  int m_bShowPath = 0;
};
