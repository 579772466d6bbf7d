/*
 * Drives the image tool's bar. createControls makes the icon, filter box, name label, list button
 * and an empty parameter area once, then repositions them on every layout. setImageFiltersBar
 * refills that area from a dictionary holding the filter index and the saved values, reading each
 * parameter's record from the document library. Slider moves and colour choices go back to the
 * draw view as UNI_VALUEs, and tags inside the area map each control to its parameter index.
 * m_nFilter and m_fHeight carry state from the last dictionary and the last layout into later
 * callbacks.
 */
#include "ImageFiltersBar.h"

#include <cstdio>
#include <cstring>

#include "BarControls.h"
#include "CCMyControlSlider.h"
#include "Dictionary.h"
#include "Director.h"
#include "Float.h"
#include "InterfaceImages.h"
#include "Integer.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "docapi.h"

namespace tools {

namespace {

// An absent or non-Integer entry gives the fallback; setImageFiltersBar passes -1 for "index", so
// a missing key reads as no filter.
int integerAt(const scene::Dictionary* d, const char* key, int fallback = 0) {
  const auto* value = d->get<scene::Integer>(key);
  return value ? value->value() : fallback;
}

// Accepts either a Float or an Integer, so a whole-number value stored as Integer still sets a
// slider; anything else gives 0.
float floatAt(const scene::Dictionary* d, const char* key) {
  if (const auto* value = d->get<scene::Float>(key)) return value->value();
  if (const auto* value = d->get<scene::Integer>(key)) return float(value->value());
  return 0;
}

std::string filterName(int index) {
  char buffer[DOC_UNI_VALUE_SIZE] = {};
  // A non-zero status from the library yields an empty name, which setImageFiltersBar treats as no
  // filter.
  if (Doc_Filter_GetName(index, buffer) != 0) return {};
  return buffer;
}

std::string paramName(const UNI_VARIABLE& record) {
  // strnlen bounds the length by the field's size, so a name that fills szName with no terminator
  // is cut at the field's end.
  return std::string(record.szName, strnlen(record.szName, sizeof record.szName));
}

scene::Color3B lowBytes(int red, int green, int blue) {
  // Keeps the low 8 bits of each channel: 300 becomes 44 and -1 becomes 255.
  return {std::uint8_t(red & 255), std::uint8_t(green & 255), std::uint8_t(blue & 255)};
}

}  // namespace

ImageFiltersBar* ImageFiltersBar::create() {
  auto* bar = new ImageFiltersBar;
  if (!bar->init()) {
    bar->release();
    return nullptr;
  }
  return scene::autoreleased(bar);
}

ImageFiltersBar::~ImageFiltersBar() {
  m_pColorPanel.reset();
  removeAllChildren(true);
}

scene::Label* ImageFiltersBar::filterNameLabel() const { return dynamic_cast<scene::Label*>(childByTag(kTagFilterName)); }
scene::Node* ImageFiltersBar::paramArea() const { return childByTag(kTagParamArea); }

CCMyControlSlider* ImageFiltersBar::paramSlider(int i) const {
  scene::Node* area = paramArea();
  return area ? dynamic_cast<CCMyControlSlider*>(area->childByTag(kTagParamSlider + i)) : nullptr;
}

scene::ControlButton* ImageFiltersBar::paramColorButton(int i) const {
  scene::Node* area = paramArea();
  return area ? dynamic_cast<scene::ControlButton*>(area->childByTag(kTagParamColor + i)) : nullptr;
}

void ImageFiltersBar::setContentSize(scene::Size size) {
  CIBar::setContentSize(size);
  createControls(size.width, size.height);
}

void ImageFiltersBar::createControls(float W, float H) {
  const float s = getSeparatorX(), y0 = H / 2 + 1;
  // Stored for setImageFiltersBar, which places parameter rows at one and two thirds of this
  // height.
  m_fHeight = H;
  if (!m_pIcon) {
    m_pIcon = interfaceSprite("tool_image.png");
    addChild(m_pIcon);
    const scene::Size box = pictureSize("image_combox_bg.png");
    scene::Scale9Sprite* filterBox = interfaceScale9("image_combox_bg.png");
    filterBox->setPreferredSize({164, box.height});
    filterBox->setAnchorPoint({0, 0.5f});
    addChild(filterBox, 0, kTagFilterBox);
    if (scene::Label* name = barLabel("Null", "Arial-BoldMT", 14)) {
      name->setAnchorPoint({0, 0.5f});
      addChild(name, 0, kTagFilterName);
    }
    scene::ControlButton* list = barButton("image_combox_btn.png");
    list->setPreferredSize({25, pictureSize("image_combox_btn.png").height});
    list->addTarget(this, &ImageFiltersBar::openFilterList, scene::Control::kEventTouchUpInside);
    addChild(list, 0, kTagListButton);
    scene::Node* area = scene::Node::create();
    area->setAnchorPoint({0.5f, 0.5f});
    addChild(area, 0, kTagParamArea);
  }
  m_pIcon->setPosition(scene::Point{s / 2, y0});
  childByTag(kTagFilterBox)->setPosition(scene::Point{s + 15, y0});
  if (scene::Node* name = childByTag(kTagFilterName)) name->setPosition(scene::Point{s + 21, y0});
  childByTag(kTagListButton)->setPosition(scene::Point{s + 166, y0 + 1});
  scene::Node* area = paramArea();
  // The area starts 179 points right of the separator, just past the 164-wide box at s + 15; its
  // centre lies halfway between that edge and W.
  area->setContentSize({W - s - 179, H});
  area->setPosition(scene::Point{(s + 179 + W) / 2, y0});
}

void ImageFiltersBar::openFilterList(scene::Ref*) {
  scene::NotificationCenter::shared().post("notificationOpenImageFiltersPanel");
}

void ImageFiltersBar::clearParamControls() {
  if (scene::Node* area = paramArea()) area->removeAllChildren(true);
}

void ImageFiltersBar::setImageFiltersBar(scene::Ref* object) {
  const auto* d = dynamic_cast<scene::Dictionary*>(object);
  scene::Label* name = filterNameLabel();
  scene::Node* area = paramArea();
  // Without a dictionary or a built area nothing changes, including the current filter and its
  // controls.
  if (!d || !area) return;
  const int n = integerAt(d, "index", -1);
  const std::string title = n < 0 ? std::string() : filterName(n);
  clearParamControls();
  // A negative index or an unnamed filter resets to the "Null" state with an empty area.
  if (n < 0 || title.empty()) {
    m_nFilter = -1;
    if (name) name->setString("Null");
    return;
  }
  m_nFilter = n;
  if (name) name->setString(title);

  const float s = getSeparatorX(), H = m_fHeight, y0 = H / 2 + 1;
  // Column width: visible width less fixed margins and the separator, split in nine, so parameter
  // i starts at i * c; a visible width of 1200 with s = 60 gives c = 961 / 9, about 106.8.
  const float c = (scene::Director::shared().visibleSize().width - 15 - 25 - 139 - s) / 9;
  const int k = Doc_Filter_GetParamCount2(n);
  char key[64];
  for (int i = 0; i < k; ++i) {
    const UNI_VARIABLE record = Doc_Filter_GetParam2(n, i);
    const float x = float(i) * c;
    // Type 1 gets a name label above a slider; types 3 and 4 get a label and a colour button; type
    // 7 only logs; any other type gets no control.
    if (record.nType == 1) {
      if (scene::Label* label = barLabel(paramName(record), "Arial", 12)) {
        label->setAnchorPoint({0, 0.5f});
        label->setPosition(scene::Point{x + c / 8, H * 2 / 3});
        area->addChild(label, 0, kTagParamName + i);
      }
      CCMyControlSlider* slider = CCMyControlSlider::create(
          interfaceSprite("property_sliderTrack.png"), interfaceSprite("property_sliderTrack.png"),
          interfaceSprite("property_sliderThumb.png"));
      slider->setAnchorPoint({0, 0.5f});
      slider->setPosition(scene::Point{x + c / 8, H / 3});
      slider->setTouchPriority(-10);
      slider->setMinimumValue(record.minValue.fValue);
      slider->setMaximumValue(record.maxValue.fValue);
      // Saved values are looked up as paramIndex0, paramIndex1 and so on; a missing one sets the
      // slider to 0.
      std::snprintf(key, sizeof key, "paramIndex%d", i);
      slider->setValue(floatAt(d, key));
      // Value changes and touch-ups both reach paramChanged, which uses the event to choose
      // between a live update and a commit.
      slider->addTarget(this, &ImageFiltersBar::paramChanged,
                        scene::Control::kEventValueChanged | scene::Control::kEventTouchUpInside |
                            scene::Control::kEventTouchUpOutside);
      area->addChild(slider, 0, kTagParamSlider + i);
    } else if (record.nType == 3 || record.nType == 4) {
      if (scene::Label* label = barLabel(paramName(record), "Arial", 12)) {
        label->setPosition(scene::Point{x + c / 4, y0});
        area->addChild(label, 0, kTagParamName + i);
      }
      scene::ControlButton* button = barButton("text_fontColor.png");
      button->setPosition(scene::Point{x + c / 2, y0});
      std::snprintf(key, sizeof key, "paramIndex%dRed", i);
      const int red = integerAt(d, key);
      std::snprintf(key, sizeof key, "paramIndex%dGreen", i);
      const int green = integerAt(d, key);
      std::snprintf(key, sizeof key, "paramIndex%dBlue", i);
      const int blue = integerAt(d, key);
      button->setColor(lowBytes(red, green, blue));
      button->addTarget(this, &ImageFiltersBar::showColorPanel, scene::Control::kEventTouchUpInside);
      area->addChild(button, 1, kTagParamColor + i);
    } else if (record.nType == 7) {
      scene::log("image filter %d: parameter %d has a type without a control", n, i);
    }
  }
}

void ImageFiltersBar::paramChanged(scene::Ref* sender, unsigned event) {
  auto* slider = dynamic_cast<scene::ControlSlider*>(sender);
  if (!slider || !m_pDrawView) return;
  // A touch-up inside or outside commits, a plain value change sends without commit, and any other
  // event is ignored.
  const bool commit = event == scene::Control::kEventTouchUpInside || event == scene::Control::kEventTouchUpOutside;
  if (!commit && event != scene::Control::kEventValueChanged) return;
  UNI_VALUE value{};
  value.fValue = slider->value();
  // The slider's tag minus kTagParamSlider (300) recovers the parameter index.
  m_pDrawView->setImageFilterParams(slider->tag() - kTagParamSlider, value, commit);
}

void ImageFiltersBar::showColorPanel(scene::Ref* sender) {
  auto* button = dynamic_cast<scene::ControlButton*>(sender);
  if (!button) return;
  // The old connection goes first: the host has one colour panel.
  m_pColorPanel.reset();
  m_pColorPanel = std::make_unique<MyColorPanelMac>(button->tag());
}

bool ImageFiltersBar::isColorParam(int i) const {
  // Asks the library afresh rather than keeping records, and rejects any index beyond the current
  // filter's parameter count.
  if (m_nFilter < 0 || i < 0 || i >= Doc_Filter_GetParamCount2(m_nFilter)) return false;
  const int type = Doc_Filter_GetParam2(m_nFilter, i).nType;
  return type == 3 || type == 4;
}

// The colour panel outlives filter changes: a colour for a button that is gone, or for a
// parameter that is no colour, is dropped.
void ImageFiltersBar::paramColorChanged(scene::Ref* object) {
  const auto* d = dynamic_cast<scene::Dictionary*>(object);
  if (!d) return;
  const int i = integerAt(d, "paramIndex", -1);
  scene::ControlButton* button = paramColorButton(i);
  if (!button || !isColorParam(i)) return;
  // Masking first means each channel fits in one byte when packed below.
  const int red = integerAt(d, "red") & 255, green = integerAt(d, "green") & 255, blue = integerAt(d, "blue") & 255;
  button->setColor(lowBytes(red, green, blue));
  if (!m_pDrawView) return;
  UNI_VALUE value{};
  // Red goes in the low byte, then green, then blue: red 10, green 20 and blue 30 give 10 + 5120 +
  // 1966080 = 1971210.
  value.uValue = std::uint32_t(red + green * 256 + blue * 65536);
  // Colour changes always commit, unlike slider moves.
  m_pDrawView->setImageFilterParams(i, value, true);
}

}  // namespace tools
