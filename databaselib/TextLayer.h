#pragma once
// A layer of text in one font: its text, its font and its drawing format, each read from the
// document's text events at the layer's version, drawn into the display texture at each refresh.
// It stores no cells. Drawing thread only (once drawn, its font holds GL textures), but for
// GetBoundRect, which a plug-in's worker may call while a refresh draws the text.

#include <memory>
#include <mutex>
#include <string>

#include "DocumentRecords.h"
#include "VirtualLayer.h"

class CRenderFont;

// The size a text layer's font gets when the document names no font (the file is the default
// font, DefaultFont.h).
inline constexpr int kDefaultTextFontSize = 72;
// SetFont's result when neither the font asked for nor the default font loads.
inline constexpr int kTextFontNotLoaded = -4;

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
  // Loads the font, or failing that the default font at the same size: 0. With neither, the
  // layer keeps no font and draws nothing: kTextFontNotLoaded.
  int SetFont(const std::string& path, int size, unsigned encoding);
  // The file loaded, its character map and face size; "", 0 and 0 without a font.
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
  std::unique_ptr<CRenderFont> m_pRenderFont;
  // Where the text was last drawn; the drawing thread writes it under the mutex.
  std::mutex m_mutexRendered;
  LayerRect m_rectRendered;
  int m_bShowPath = 0;
};
