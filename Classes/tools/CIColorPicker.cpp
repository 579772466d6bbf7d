/*
 * Runs an HSV colour picker. On a wheel, the touch's angle sets hue and its distance from the
 * centre sets saturation; a slider sets value and greys the wheel to match. The components are
 * kept as doubles, and each change tints the slider and reports bytes to the delegate. setColorRGB
 * works the other way, placing the marker and slider from an RGB triple. The children are made on
 * the first setContentSize, and calls before it have nothing to move.
 */
#include "CIColorPicker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ControlUtils.h"
#include "InterfaceImages.h"
#include "Touch.h"

namespace tools {

namespace {
// 0 to 1 in double to 0 to 255: through float, where k / 255 * 255 comes back as k exactly.
int toByte(double component) { return int(float(component) * 255.0f); }

scene::Color3B toColour(const scene::RGBA& c) {
  return {std::uint8_t(toByte(c.r)), std::uint8_t(toByte(c.g)), std::uint8_t(toByte(c.b))};
}
}  // namespace

CIColorPicker* CIColorPicker::create() {
  auto* picker = new CIColorPicker;
  if (!picker->init()) {
    picker->release();
    return nullptr;
  }
  return picker;
}

bool CIColorPicker::init() {
  // Starts at value 0, which is black.
  m_hue = m_saturation = m_value = 0;
  setTouchPriority(kTouchPriority);
  setTouchMode(TouchMode::OneByOne);
  setTouchEnabled(true);
  return true;
}

scene::Point CIColorPicker::wheelCentre() const { return m_wheel ? m_wheel->position() : scene::Point{}; }

float CIColorPicker::wheelRadius() const { return m_wheel ? m_wheel->boundingBox().size.width / 2 : 0; }

void CIColorPicker::setContentSize(scene::Size size) {
  scene::Layer::setContentSize(size);
  const float w = size.width, h = size.height;
  // 35 units are left on the right for the slider. For example, w 235 and h 200 centre the wheel
  // at (100,100), fitted to 180 across.
  const scene::Point centre{(w - 35) / 2, h / 2};
  if (!m_wheel) {
    m_wheel = interfaceSprite("colour.png");
    addChild(m_wheel, 1);
  }
  const float wheelWidth = m_wheel->contentSize().width;
  m_wheel->setScale(wheelWidth > 0 ? (std::min(w - 35, h) - 20) / wheelWidth : 1);
  m_wheel->setPosition(centre);

  if (!m_slider) {
    m_slider = CIControlSlider::create("slider.png", "slider.png", "hdt-1.png");
    m_slider->setAnchorPoint({0.5f, 0.5f});
    m_slider->setMinimumValue(0);
    m_slider->setMaximumValue(1);
    addChild(m_slider, 1);
    m_slider->addTarget(this, &CIColorPicker::valueSliderChanged, scene::Control::kEventValueChanged);
    m_slider->setTouchPriority(-10);
  }
  m_slider->setPosition(scene::Point{w - 17, h / 2});

  // Made once and placed on every layout: a backdrop per layout would pile up.
  if (!m_sliderBackdrop) {
    m_sliderBackdrop = interfaceSprite("cicolorpicker_sliderbg.png");
    addChild(m_sliderBackdrop, 0);
  }
  const scene::Size track = m_slider->getBackgroundSprite()->contentSize();
  // The backdrop is 2 larger than the track each way.
  scaleToSize(m_sliderBackdrop, {track.width + 2, track.height + 2});
  m_sliderBackdrop->setPosition(scene::Point{w - 17, h / 2});

  if (!m_marker) {
    m_marker = interfaceSprite("dian.png");
    addChild(m_marker, 1);
  }
  // Each layout puts the marker back at the centre, whatever the current colour.
  m_marker->setPosition(centre);

  m_slider->setValue(float(m_value));
}

void CIColorPicker::setWheelBrightness(float level) {
  if (!m_wheel) return;
  // Level 0.5 gives grey 127.
  const auto grey = std::uint8_t(int(level * 255));
  m_wheel->setColor({grey, grey, grey});
}

void CIColorPicker::tintSlider() {
  if (!m_slider) return;
  // The track uses value 1, so it shows the hue and saturation at full brightness.
  const scene::Color3B full = toColour(scene::ControlUtils::RGBfromHSV({m_hue, m_saturation, 1}));
  m_slider->getBackgroundSprite()->setColor(full);
  m_slider->getProgressSprite()->setColor(full);
}

void CIColorPicker::report() {
  if (!m_delegate) return;
  const scene::RGBA c = scene::ControlUtils::RGBfromHSV({m_hue, m_saturation, m_value});
  m_delegate->colorPickerValueChanged(toByte(c.r), toByte(c.g), toByte(c.b));
}

void CIColorPicker::valueSliderChanged(scene::Ref*) {
  if (!m_slider) return;
  // Only value changes here; hue and saturation stay as they were.
  m_value = m_slider->getValue();
  setWheelBrightness(float(m_value));
  report();
}

void CIColorPicker::setColorRGB(float red, float green, float blue) {
  // Float division: in double a seventh of all colours would come back one unit lower.
  const scene::HSV hsv = scene::ControlUtils::HSVfromRGB({red / 255.0f, green / 255.0f, blue / 255.0f});
  m_hue = hsv.h;
  m_saturation = hsv.s;
  m_value = hsv.v;
  // A NaN hue is drawn at angle 0, while m_hue keeps the NaN.
  const double angle = std::isnan(m_hue) ? 0 : m_hue / 360 * 2 * std::numbers::pi;
  const scene::Point c = wheelCentre();
  // With radius 90, saturation 0.5 and hue 90, the marker sits 45 units straight above the centre.
  const double reach = wheelRadius() * m_saturation;
  if (m_marker) m_marker->setPosition(scene::Point{float(c.x + std::cos(angle) * reach), float(c.y + std::sin(angle) * reach)});
  if (m_slider) m_slider->setValue(float(m_value));
  // The slider's change may have clamped nothing but reported; the members stay as converted.
  m_value = hsv.v;
  tintSlider();
  report();
}

void CIColorPicker::getColorRGB(float* red, float* green, float* blue) const {
  const scene::RGBA c = scene::ControlUtils::RGBfromHSV({m_hue, m_saturation, m_value});
  // The components are scaled back to 0 to 255 without rounding.
  if (red) *red = float(c.r) * 255.0f;
  if (green) *green = float(c.g) * 255.0f;
  if (blue) *blue = float(c.b) * 255.0f;
}

bool CIColorPicker::touchWheel(scene::Point p) {
  if (!m_wheel) return false;
  const scene::Point c = wheelCentre();
  const double dx = p.x - c.x, dy = p.y - c.y;
  const double distance = std::hypot(dx, dy);
  const double radius = wheelRadius();
  // A point outside the circle changes nothing; touchBegan then refuses the touch.
  if (distance > radius) return false;
  m_marker->setPosition(p);
  // With radius 90, a point 45 right of centre gives saturation 0.5 and hue 0; 45 above gives hue
  // 90.
  m_saturation = radius > 0 ? std::min(1.0, distance / radius) : 0;
  // At the exact centre the angle is undefined, so hue becomes 0.
  double degrees = distance > 0 ? std::atan2(dy, dx) * 180 / std::numbers::pi : 0;
  if (degrees < 0) degrees += 360;
  if (degrees >= 360) degrees -= 360;
  m_hue = degrees;
  tintSlider();
  report();
  return true;
}

// Only touches that begin on the wheel are claimed.
bool CIColorPicker::touchBegan(scene::Touch* touch) { return touchWheel(convertToNodeSpace(touch->location())); }

// A move off the wheel leaves the colour as it was.
void CIColorPicker::touchMoved(scene::Touch* touch) { touchWheel(convertToNodeSpace(touch->location())); }

}  // namespace tools
