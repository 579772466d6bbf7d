/*
 * Forwards each live colour change of the system colour dialog to the scene notification bus. The
 * colour is converted to RGB and sent as four 0 to 255 integers. The tag given at construction
 * picks which notification goes out.
 */
#include "ColorPanelMac.h"

#include <QColor>
#include <QColorDialog>

#include "Dictionary.h"
#include "Integer.h"
#include "NotificationCenter.h"

namespace {

// The colour parameter type of the image filter records.
constexpr int kColorParamType = 4;

// Truncates rather than rounds: 0.5 gives 127 and 1.0 gives 255.
int component(float value) { return static_cast<int>(value * 255); }

}  // namespace

ColorPanelMac::ColorPanelMac(QColorDialog& panel, int tag) : m_nSenderTag(tag) {
  panel.show();
  panel.raise();
  panel.activateWindow();
  // Qt drops this connection when either object is destroyed, so no change reaches a deleted
  // panel.
  connect(&panel, &QColorDialog::currentColorChanged, this, &ColorPanelMac::changeColor);
}

ColorPanelMac::~ColorPanelMac() = default;

void ColorPanelMac::changeColor(const QColor& color) {
  // A colour of another model (grey, CMYK, HSV) is converted rather than ignored.
  const QColor rgb = color.toRgb();
  float red = 0, green = 0, blue = 0, alpha = 0;
  rgb.getRgbF(&red, &green, &blue, &alpha);

  scene::Dictionary* dict = scene::Dictionary::create();
  dict->set("red", scene::Integer::create(component(red)));
  dict->set("green", scene::Integer::create(component(green)));
  dict->set("blue", scene::Integer::create(component(blue)));
  dict->set("alpha", scene::Integer::create(component(alpha)));

  scene::NotificationCenter& center = scene::NotificationCenter::shared();
  if (m_nSenderTag == 552) {
    center.post("notificationTextEdgeColorChanged", dict);
  } else if (m_nSenderTag == 551) {
    center.post("notificationTextFontColorChanged", dict);
  } else {
    // Any other tag reuses the same dictionary with the colour keys: tag 503, for example, posts
    // paramIndex 3.
    dict->set("paramIndex", scene::Integer::create(m_nSenderTag - 500));
    dict->set("type", scene::Integer::create(kColorParamType));
    center.post("notificationSetImageFilterBarColorBtn", dict);
  }
}
