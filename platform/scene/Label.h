#pragma once
// A line or lines of text drawn with FreeType: UTF-8 (invalid bytes show as U+FFFD), "\n" breaks
// lines. The glyph coverage is a white premultiplied texture tinted by the colour. Content size:
// the widest line's advances with kerning by the line height times the lines, rounded up.
// Fonts come from fontconfig; a "Family-Style" name is split first. Anchor (0.5, 0.5).

#include <string>

#include "Node.h"
#include "RefPtr.h"
#include "Texture2D.h"
#include "Tinted.h"

namespace scene {

class Label : public Node, public Tinted {
 public:
  // Null when no font file can be found for the name.
  static Label* create(const std::string& text, const std::string& fontName, float fontSize);

  void setString(const std::string& text);
  const std::string& string() const { return m_text; }
  const std::string& fontFile() const { return m_fontFile; }
  // The rendered text; null for an empty string.
  Texture2D* texture() const { return m_texture.get(); }

  void draw() override;

 protected:
  Label() { m_anchor = {0.5f, 0.5f}; }

 private:
  void render();

  std::string m_text;
  std::string m_fontFile;
  float m_fontSize = 12;
  RefPtr<Texture2D> m_texture;
};

}  // namespace scene
