/*
 * Loads one font file as three FTGL fonts that share a single draw-state record and are kept at
 * the same size, outset and character map. Init clears what was held, checks the path and size,
 * builds the texture font alone first, then the mesh and outline fonts, and sizes all three at 72
 * dpi. The character map is matched by opening the face directly in FreeType. Every failure goes
 * through ClearFontInfo, so either all three fonts exist or none does. SetOutset reapplies the
 * current size before it changes the outset.
 */
#include "RenderFont.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "MeshFont.h"
#include "OutlineFont.h"
#include "TextureFont.h"

namespace {

// The face's encoding tag for a requested one, or 0 when it has none such. Read through FreeType:
// FTGL's list of them is never freed.
int matchCharMap(const std::string& path, int requested) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return 0;
  FT_Face face = nullptr;
  int exact = 0, rounded = 0;
  if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
      const FT_Encoding tag = face->charmaps[i]->encoding;
      // An exact match wins wherever it sits in the list.
      if (int(tag) == requested) exact = requested;
      // Only the first rounded match is kept. A float holds 24 bits of mantissa, so tags above
      // 2^24 that differ only in their low bits compare equal here.
      if (!rounded && float(std::int64_t(tag)) == float(requested)) rounded = int(tag);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return exact ? exact : rounded;
}

}  // namespace

CRenderFont::CRenderFont() = default;

CRenderFont::~CRenderFont() { ClearFontInfo(); }

bool CRenderFont::Init(const std::string& path, int size, int encoding) {
  // Clearing first means a failed Init leaves no fonts at all, not the previous file's.
  ClearFontInfo();
  std::error_code error;
  // Paths come from documents: a FIFO or device would block or mislead FreeType.
  if (size < 1 || size > kMaxFaceSize || !std::filesystem::is_regular_file(path, error)) return false;

  // The texture font is checked on its own, so a file it cannot read is refused before the other
  // two are built.
  m_pTextureFont = std::make_unique<CTextureFont>(path.c_str());
  if (m_pTextureFont->Error() != 0) {
    ClearFontInfo();
    return false;
  }
  m_pPolygonFont = std::make_unique<CMeshFont>(path.c_str());
  m_pOutlineFont = std::make_unique<COutlineFont>(path.c_str());
  // The mesh font exposes its FTFont through Font(), so all three can be checked and set up in one
  // loop.
  FTFont* fonts[] = {m_pTextureFont.get(), &m_pPolygonFont->Font(), m_pOutlineFont.get()};
  for (FTFont* font : fonts) {
    // A face size the font refuses fails the whole load, the same as a read error.
    if (font->Error() != 0 || !font->FaceSize(unsigned(size), 72)) {
      ClearFontInfo();
      return false;
    }
  }
  m_pPolygonFont->Outset(1.0f);
  m_pOutlineFont->Outset(1.0f);
  m_pOutlineFont->UseDisplayList(false);
  m_fOutset = 1.0f;

  // When no tag matches, the requested value is still recorded, and the fonts keep the character
  // map FTGL chose.
  int chosen = encoding;
  if (encoding != 0) {
    const int tag = matchCharMap(path, encoding);
    if (tag != 0) {
      chosen = tag;
      for (FTFont* font : fonts) font->CharMap(FT_Encoding(tag));
    }
  }
  // All three render with the same record, so a caller sets transform and colour once in
  // DrawInfo() before any of them draws.
  m_pTextureFont->SetDrawInfo(&m_drawInfo);
  m_pPolygonFont->SetDrawInfo(&m_drawInfo);
  m_pOutlineFont->SetDrawInfo(&m_drawInfo);
  m_strPath = path;
  m_nEncoding = chosen;
  return true;
}

void CRenderFont::SetSize(int size) {
  // Sizes out of range are ignored, not clamped.
  if (!HasFonts() || size < 1 || size > kMaxFaceSize) return;
  m_pTextureFont->FaceSize(unsigned(size), 72);
  m_pPolygonFont->FaceSize(unsigned(size), 72);
  m_pOutlineFont->FaceSize(unsigned(size), 72);
}

void CRenderFont::SetOutset(float outset) {
  if (!HasFonts() || std::fabs(outset - m_fOutset) < 0.0001f) return;
  // A new face size drops the extractor's glyphs, whose meshes were made with the old outset.
  SetSize(int(m_pTextureFont->FaceSize()));
  m_pPolygonFont->Outset(outset);
  m_pOutlineFont->Outset(outset);
  m_fOutset = outset;
}

void CRenderFont::ClearFontInfo() {
  // The outset and the draw state are left as they are; Init sets the outset back to 1.
  m_pTextureFont.reset();
  m_pPolygonFont.reset();
  m_pOutlineFont.reset();
  m_strPath.clear();
  m_nEncoding = 0;
}

int CRenderFont::GetFaceSize() const { return HasFonts() ? int(m_pTextureFont->FaceSize()) : 0; }
