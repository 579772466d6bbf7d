#pragma once
// A picture stretched by nine slices: the corners keep their size (scaled down together when the
// preferred size is smaller than two of them), the edges stretch one way, the centre both ways.
// Cap insets: the centre slice in picture pixels, origin at the picture's top-left. Anchor
// (0.5, 0.5).

#include <string>

#include "Node.h"
#include "RefPtr.h"
#include "Texture2D.h"
#include "Tinted.h"

namespace scene {

class Scale9Sprite : public Node, public Tinted {
 public:
  // Without insets the whole picture is the centre: a plain stretch.
  static Scale9Sprite* create(const std::string& file);
  static Scale9Sprite* create(const std::string& file, Rect capInsets);
  static Scale9Sprite* createWithTexture(Texture2D* texture, Rect capInsets);

  void setCapInsets(Rect capInsets) { m_insets = capInsets; }
  Rect capInsets() const { return m_insets; }
  // The content size.
  void setPreferredSize(Size size) { setContentSize(size); }
  Size preferredSize() const { return m_contentSize; }
  Size originalSize() const { return m_texture ? m_texture->contentSize() : Size{}; }
  Texture2D* texture() const { return m_texture.get(); }

  void draw() override;

 protected:
  Scale9Sprite() { m_anchor = {0.5f, 0.5f}; }

 private:
  RefPtr<Texture2D> m_texture;
  Rect m_insets;
};

}  // namespace scene
