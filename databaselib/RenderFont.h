#pragma once
// One font file loaded three ways: a texture font for the letters, a mesh font for filled edges
// and an outline font for outlined edges, which exist together or not at all. The drawing state
// that their glyphs draw with lives here. Loading needs no GL; the letters' atlas textures are
// made at the first render and go with the fonts, so a font that has drawn must go on the GL
// thread.

#include <memory>
#include <string>

#include "GlyphDraw.h"

class CTextureFont;
class CMeshFont;
class COutlineFont;

class CRenderFont {
 public:
  // Sizes above this are refused: glyph bitmaps grow with the square of the size.
  static constexpr int kMaxFaceSize = 4096;

  CRenderFont();
  virtual ~CRenderFont();
  CRenderFont(const CRenderFont&) = delete;
  CRenderFont& operator=(const CRenderFont&) = delete;

  // Releases the fonts held, then loads the file (a regular file only) at size pixels. A non-zero
  // encoding selects the face's character map with that tag or, failing that, the one whose tag
  // rounded to float equals it rounded to float (documents keep the tag in a float); the exact
  // tag is kept. False, with no fonts, when the file does not load or the size is out of range.
  bool Init(const std::string& path, int size, int encoding);
  // Face size at 72 dpi on all three; nothing without fonts.
  void SetSize(int size);
  // Outset of the edge fonts, in pixels; a change under 0.0001 is ignored.
  void SetOutset(float outset);
  void ClearFontInfo();

  bool HasFonts() const { return m_pTextureFont != nullptr; }
  const std::string& GetPath() const { return m_strPath; }
  int GetEncoding() const { return m_nEncoding; }
  float GetOutset() const { return m_fOutset; }
  // The texture font's face size; 0 without fonts.
  int GetFaceSize() const;

  CTextureFont* GetTextureFont() const { return m_pTextureFont.get(); }
  CMeshFont* GetPolygonFont() const { return m_pPolygonFont.get(); }
  COutlineFont* GetOutlineFont() const { return m_pOutlineFont.get(); }
  GLYPH_DRAW_INFO& DrawInfo() { return m_drawInfo; }

 private:
  std::string m_strPath;
  int m_nEncoding = 0;
  float m_fOutset = 1.0f;
  std::unique_ptr<CTextureFont> m_pTextureFont;
  std::unique_ptr<CMeshFont> m_pPolygonFont;
  std::unique_ptr<COutlineFont> m_pOutlineFont;
  GLYPH_DRAW_INFO m_drawInfo{};
};
