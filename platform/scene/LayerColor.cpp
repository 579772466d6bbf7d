/*
 * A single solid rectangle over the content size in the layer's colour and opacity.
 */
#include "LayerColor.h"

#include "Director.h"
#include "DrawPrimitives.h"

namespace scene {

LayerColor* LayerColor::create(Color4B colour, Size size) {
  auto* layer = new LayerColor;
  layer->setContentSize(size);
  // The alpha byte becomes the opacity; only RGB goes into the colour.
  layer->setColor({colour.r, colour.g, colour.b});
  layer->setOpacity(colour.a);
  return autoreleased(layer);
}

LayerColor* LayerColor::create(Color4B colour) { return create(colour, Director::shared().winSize()); }

void LayerColor::draw() {
  // Fully transparent layers issue no draw at all.
  if (m_opacity == 0) return;
  const Color3B c = color();
  draw::solidRect({0, 0}, {m_contentSize.width, m_contentSize.height},
                  {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, m_opacity / 255.0f});
}

}  // namespace scene
