/*
 * Renders the text once into a texture whenever it changes, then draws that texture as one tinted
 * quad over the content size. Fonts are looked up by name at creation. A failed lookup prints to
 * stderr and yields no label.
 */
#include "Label.h"

#include <cstdio>

#include "internal/FontFace.h"
#include "internal/TexturedQuads.h"

namespace scene {

Label* Label::create(const std::string& text, const std::string& fontName, float fontSize) {
  const std::string file = detail::findFontFile(fontName);
  if (file.empty()) {
    std::fprintf(stderr, "scene: no font for \"%s\"\n", fontName.c_str());
    return nullptr;
  }
  auto* label = new Label;
  label->m_fontFile = file;
  label->m_fontSize = fontSize;
  label->setString(text);
  return autoreleased(label);
}

void Label::setString(const std::string& text) {
  // A slider drag sets the same value text again and again: render only what changed.
  if (text == m_text && (m_texture || text.empty())) return;
  m_text = text;
  render();
}

void Label::render() {
  detail::RenderedText rendered;
  // Reset first, so a failed render leaves no texture and a zero content size.
  m_texture.reset();
  if (!detail::renderText(m_fontFile, m_fontSize, detail::decodeUtf8(m_text), rendered) || rendered.width == 0) {
    setContentSize({});
    return;
  }
  std::vector<std::uint8_t> rgba(rendered.coverage.size() * 4);
  for (std::size_t i = 0; i < rendered.coverage.size(); ++i) {
    const std::uint8_t c = rendered.coverage[i];
    // All four channels equal coverage, which gives premultiplied white. A coverage of 128 becomes
    // (128,128,128,128).
    rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = rgba[4 * i + 3] = c;
  }
  m_texture = RefPtr<Texture2D>(Texture2D::createWithData(rgba, rendered.width, rendered.height));
  setContentSize({float(rendered.width), float(rendered.height)});
}

void Label::draw() {
  if (!m_texture) return;
  detail::TexturedQuads quad;
  // One quad with texture coordinates 0 to 1, spanning the node's content size in its own space.
  quad.add(Rect(0, 0, m_contentSize.width, m_contentSize.height), 0, 0, 1, 1);
  quad.draw(*m_texture, m_colour, m_opacity);
}

}  // namespace scene
