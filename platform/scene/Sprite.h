#pragma once
// A textured rectangle the size of its texture, tinted by a colour and an opacity. Anchor
// (0.5, 0.5); the texture's row 0 is at the top edge unless flipped.

#include <string>

#include "Node.h"
#include "RefPtr.h"
#include "Texture2D.h"
#include "Tinted.h"

namespace scene {

class Sprite : public Node, public Tinted {
 public:
  // A picture through the texture cache; null when it cannot be read.
  static Sprite* create(const std::string& file);
  static Sprite* createWithTexture(Texture2D* texture);
  bool initWithTexture(Texture2D* texture);

  // Content size := the texture's size; the whole texture is shown.
  void setTexture(Texture2D* texture);
  // Shows only this part of the texture (points, origin at the texture's bottom-left), at its
  // own size: a progress bar shows the part up to its value.
  void setTextureRect(Rect rect);
  Rect textureRect() const { return m_rect; }
  Texture2D* texture() const { return m_texture.get(); }
  void setFlipX(bool flip) { m_flipX = flip; }
  void setFlipY(bool flip) { m_flipY = flip; }
  bool isFlipX() const { return m_flipX; }
  bool isFlipY() const { return m_flipY; }

  void draw() override;

 protected:
  Sprite();

 private:
  RefPtr<Texture2D> m_texture;
  Rect m_rect;
  bool m_flipX = false, m_flipY = false;
};

}  // namespace scene
