/*
 * Builds and runs the background panel: on the first layout it reads the name list, lays the
 * thumbnails out as a grid inside a vertical scroll view and adds the bottom bar with the import
 * button, and each layout places the zoom label and slider. A thumbnail press sets the draw view's
 * background, "null" for the first, the slider sets the background zoom, and the label shows it in
 * whole percent. Scrolling enables only the thumbnails inside the view, so hidden ones take no
 * touches. Without a draw view set, presses and zoom changes do nothing.
 */
#include "BackgroundPanel.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "ControlButton.h"
#include "InterfaceImages.h"
#include "Resources.h"
#include "ToolHost.h"

namespace tools {

namespace {

// Grid pitch in points: each 60-point thumbnail gets a 76-point cell.
constexpr float kCell = 76;

std::string percent(float value) {
  char text[32];
  // Truncates toward zero: 0.257 gives "25%"; "%%" writes the percent sign.
  std::snprintf(text, sizeof text, "%d%%", static_cast<int>(double(value) * 100));
  return text;
}

}  // namespace

BackgroundPanel::BackgroundPanel() { setName("BackgroundPanel"); }

BackgroundPanel::~BackgroundPanel() { removeAllChildren(true); }

BackgroundPanel* BackgroundPanel::create() {
  auto* panel = new BackgroundPanel;
  // A failed init releases the panel and returns null.
  if (!panel->init()) {
    panel->release();
    return nullptr;
  }
  return scene::autoreleased(panel);
}

std::vector<std::string> BackgroundPanel::readNames(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream in(text);
  // Any white space separates names; empty text gives an empty list.
  for (std::string token; in >> token;) names.push_back(token);
  return names;
}

CIScrollView* BackgroundPanel::scrollView() const { return dynamic_cast<CIScrollView*>(childByTag(kScrollViewTag)); }

scene::ControlButton* BackgroundPanel::thumbnail(int index) const {
  CIScrollView* scroll = scrollView();
  if (!scroll || !scroll->container()) return nullptr;
  // Thumbnail tags start at 1, so index 0 is tag 1.
  return dynamic_cast<scene::ControlButton*>(scroll->container()->childByTag(index + 1));
}

void BackgroundPanel::setContentSize(scene::Size size) {
  CIPanel::setContentSize(size);
  // The done button is taken off on every layout.
  removeDoneButton();
  const float W = size.width, H = size.height, B = getBarHeight();
  // The grid and its list are made once: a second layout neither re-reads nor adds.
  if (!m_built) {
    build(W, H, B);
    m_built = true;
  }
  if (!m_label) {
    // Made once; its text is replaced by the bare percentage as soon as a zoom value is shown.
    m_label = scene::Label::create("Zoom: 100%", "Arial", 12);
    if (m_label) {
      m_label->setColor({0, 0, 0});
      addChild(m_label);
    }
  }
  if (m_label) m_label->setPosition(scene::Point{40, 17});
  if (!m_slider) {
    m_slider = CCMyControlSlider::create("property_sliderTrack.png", "property_sliderTrack.png",
                                         "property_sliderThumb.png");
    if (m_slider) {
      m_slider->setValue(1.0f);
      // The slider spans 20% to 500% and starts at 100%.
      m_slider->setMinimumValue(0.2f);
      m_slider->setMaximumValue(5.0f);
      // Value changes and both touch-ups reach onZoomSlider; only the touch-ups pass true as the
      // zoom call's second argument.
      m_slider->addTarget(this, &BackgroundPanel::onZoomSlider,
                          scene::Control::kEventValueChanged | scene::Control::kEventTouchUpInside |
                              scene::Control::kEventTouchUpOutside);
      addChild(m_slider, 1);
      // Priority -10 puts the slider ahead of the thumbnails at -1.
      m_slider->setTouchPriority(-10);
    }
  }
  if (m_slider) m_slider->setPosition(scene::Point{150, 17});
  // Each layout pulls the document's current zoom into the slider and label.
  if (m_view) setZoomValue(m_view->getBackgroundZoom());
}

void BackgroundPanel::build(float W, float H, float B) {
  // A missing list reads as empty text, giving an empty grid.
  m_names = readNames(scene::Resources::readText("backgroundConfig.txt").value_or(""));
  const int n = int(m_names.size());
  // At least one column, however narrow the panel.
  m_columns = std::max(1, static_cast<int>((W - 16) / kCell));
  const int c = m_columns;
  // Rounds up: 12 names in 5 columns make 3 rows; no names make 0 rows.
  const int rows = (c + n - 1) / c;
  const float Hc = float(rows) * kCell + 16;
  scene::Layer* container = scene::Layer::create();
  container->setAnchorPoint({0, 0});
  container->setPosition(scene::Point{0, 0});
  container->setContentSize({W, Hc});
  for (int i = 0; i < n; ++i) {
    const std::string image = m_names[std::size_t(i)] + ".png";
    scene::Texture2D* texture = interfaceTexture(image);
    const scene::Rect whole(0, 0, float(texture->pixelsWide()), float(texture->pixelsHigh()));
    scene::ControlButton* button = scene::ControlButton::create(interfaceScale9(image, whole));
    button->setPreferredSize({60, 60});
    // Thumbnail i sits in column i % c and row i / c counted down from the top: with c 5, i 7 is
    // at x 198 and y Hc - 122.
    button->setPosition(scene::Point{46 + kCell * float(i % c), Hc - kCell * float(i / c + 1) + 30});
    // Tag i + 1 is how presses and the scroll check map a button back to its name.
    button->setTag(i + 1);
    button->addTarget(this, &BackgroundPanel::onBackgroundBtn, scene::Control::kEventTouchUpInside);
    if (i == 0) setToolTip(button, "Clear background");
    button->setTouchPriority(-1);
    container->addChild(button);
  }
  CIScrollView* scroll = CIScrollView::create();
  scroll->setAnchorPoint({0, 0});
  scroll->setPosition(scene::Point{0, 36});
  scroll->setTag(kScrollViewTag);
  // The view sits at y 36, above the 35-point bottom bar, and its height leaves room for that bar
  // and the panel's own bar B.
  scroll->setViewSize({W, H - B - 35});
  scroll->setContainer(container);
  scroll->setContentSize({W, Hc});
  scroll->setDirection(scene::ScrollView::Direction::Vertical);
  // An offset of -(Hc - view height) shows the top of the content first.
  scroll->setContentOffset({0, -(Hc - scroll->viewSize().height)}, false);
  scroll->setScrollBarEnabled(true);
  addChild(scroll, 1);
  scroll->setDelegate(this);
  // Thumbnails below the view must not take touches before the first scroll.
  scrollViewDidScroll(scroll);

  scene::Texture2D* barTexture = interfaceTexture("backgroundPanel_bottom.png");
  scene::ControlButton* bar = scene::ControlButton::create(interfaceScale9(
      "backgroundPanel_bottom.png", scene::Rect(0, 0, float(barTexture->pixelsWide()), float(barTexture->pixelsHigh()))));
  bar->setPreferredSize({W, 35});
  bar->setAnchorPoint({0, 0});
  bar->setPosition(scene::Point{0, 0});
  bar->setTouchPriority(-10);
  bar->setSelected(true);
  addChild(bar);
  scene::Texture2D* importTexture = interfaceTexture("background_import_image.png");
  scene::ControlButton* import = scene::ControlButton::create(
      interfaceScale9("background_import_image.png",
                      scene::Rect(0, 0, float(importTexture->pixelsWide()), float(importTexture->pixelsHigh()))));
  import->setTouchPriority(-10);
  import->setPosition(scene::Point{W - 40, 17});
  import->addTarget(this, &BackgroundPanel::onImport, scene::Control::kEventTouchUpInside);
  bar->addChild(import);
  setToolTip(import, "Import an image");
}

void BackgroundPanel::onBackgroundBtn(scene::Ref* sender) {
  auto* button = dynamic_cast<scene::ControlButton*>(sender);
  CIScrollView* scroll = scrollView();
  // Presses from thumbnails scrolled out of view are ignored, as are all presses without a draw
  // view.
  if (!button || !scroll || !scroll->isNodeVisible(button) || !m_view) return;
  const int tag = button->tag();
  // Tag 1, the first name, clears the background instead of showing its picture.
  if (tag == 1) {
    m_view->setBackgroundImage("null", true, true);
    return;
  }
  // Tags outside 2 to the name count are ignored.
  if (tag < 2 || tag > int(m_names.size())) return;
  // Kept for getBackgroundName; clearing the background leaves it unchanged.
  m_chosen = m_names[std::size_t(tag - 1)] + ".png";
  m_view->setBackgroundImage(m_chosen, true, true);
}

void BackgroundPanel::onImport(scene::Ref*) { ToolHost::current().postImportBackgroundImage(); }

void BackgroundPanel::onZoomSlider(scene::Ref*, unsigned event) {
  if (!m_slider) return;
  const float v = m_slider->value();
  // The second argument is true only for the touch-up events.
  if (m_view) m_view->setBackgroundZoom(v, event != scene::Control::kEventValueChanged);
  if (m_label) m_label->setString(percent(v));
}

void BackgroundPanel::setZoomValue(float value) {
  // A negative value asks for the view's own zoom; without a view nothing changes.
  if (value < 0) {
    if (!m_view) return;
    value = m_view->getBackgroundZoom();
  }
  if (!m_slider) return;
  m_slider->setValue(value);
  // The label reads the slider's value back rather than the argument.
  if (m_label) m_label->setString(percent(m_slider->value()));
}

void BackgroundPanel::clearBackground() {
  if (m_view) m_view->setBackgroundImage("null", true, true);
}

void BackgroundPanel::scrollViewDidScroll(scene::ScrollView* view) {
  CIScrollView* scroll = scrollView();
  if (!scroll) scroll = dynamic_cast<CIScrollView*>(view);
  if (!scroll || !scroll->container()) return;
  // Tags 1 to n are exactly the thumbnails.
  for (int t = 1; t <= int(m_names.size()); ++t) {
    auto* button = dynamic_cast<scene::ControlButton*>(scroll->container()->childByTag(t));
    if (button) button->setEnabled(scroll->isNodeVisible(button));
  }
}

void BackgroundPanel::scrollByWheel(float, float dy) {
  CIScrollView* scroll = scrollView();
  if (!scroll) return;
  const scene::Point offset = scroll->contentOffset();
  const float low = scroll->minContainerOffset().y, high = scroll->maxContainerOffset().y;
  // Content shorter than the view has low above high: low it is, which keeps the rows at the top.
  scroll->setContentOffset({offset.x, std::max(low, std::min(high, offset.y - 3 * dy))}, false);
  scroll->updateScrollBar(false);
}

}  // namespace tools
