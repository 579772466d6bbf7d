/*
 * Builds and runs the brush selector: library tabs filled from text lists in the bundle, a preview
 * of the chosen brush, and a row of favourites read from and written back to the favourite brush
 * file. The first setContentSize builds everything, because the layout needs the library's size;
 * each later one only re-places the parts. Library buttons are made per tab on the tab's first
 * layout and tagged tab * 100 + index, favourites kFavouriteTag + slot, and the selection
 * handlers, the lookups and saveFavourites all decode those tags. Done writes the favourites and,
 * when the row is full, the chosen library brush after them, then closes the panel.
 */
#include "AddBrushPanel.h"

#include <cstdio>

#include "BrushNameFile.h"
#include "CMyITabView.h"
#include "DelayTime.h"
#include "FadeOut.h"
#include "InterfaceImages.h"
#include "Log.h"
#include "Resources.h"
#include "Sequence.h"
#include "ShowBrushView.h"
#include "ToolHost.h"

namespace tools {

namespace {

// Background tint of the chosen button; kPlain puts it back.
constexpr scene::Color3B kChosen{166, 166, 166};
constexpr scene::Color3B kPlain{255, 255, 255};
constexpr float kPreviewHeight = 120;
// The favourites take the file's first kSlots lines; the line after them holds the bar's pick.
constexpr int kFavouriteLines = AddBrushPanel::kSlots;

struct Tab {
  const char* list;
  const char* image;
};
constexpr Tab kTabFiles[AddBrushPanel::kTabs] = {{"brush.txt", "replacebrush_brush.png"},
                                             {"pen.txt", "replacebrush_pen.png"},
                                             {"blur.txt", "replacebrush_blur.png"},
                                             {"decoration.txt", "replacebrush_decoration.png"},
                                             {"other.txt", "replacebrush_pencil.png"}};
// The lists load in this order.
constexpr int kLoadOrder[AddBrushPanel::kTabs] = {2, 0, 3, 4, 1};

// Does nothing for a null button or one without a background sprite.
void tint(scene::ControlButton* button, scene::Color3B colour) {
  if (!button) return;
  if (scene::Scale9Sprite* background = button->backgroundSprite()) background->setColor(colour);
}

}  // namespace

AddBrushPanel::AddBrushPanel(const DocCalls& calls) : m_calls(calls) {
  setName("AddBrushPanel");
  setTouchMode(TouchMode::OneByOne);
  setTouchPriority(kTouchPriority);
  setTouchEnabled(true);
}

AddBrushPanel* AddBrushPanel::create(const DocCalls& calls) {
  auto* panel = new AddBrushPanel(calls);
  // A failed init is released at once and gives null; a good one is handed back autoreleased.
  if (!panel->init()) {
    panel->release();
    return nullptr;
  }
  return scene::autoreleased(panel);
}

AddBrushPanel::~AddBrushPanel() {
  // Children go first, then the references build took with retain on the tab view and preview are
  // dropped.
  removeAllChildren();
  if (m_tabView) m_tabView->release();
  if (m_preview) m_preview->release();
}

// Fits as many library columns as the width takes, then gives up one while the even gap around
// them is under 10: were kLibrarySide 60 and the width 250, 4 columns leave gap 2, so 3 columns
// with gap 17.5 are used. A width under one side gives one centred column with a negative gap.
void AddBrushPanel::pageColumns(float width, int& columns, float& gap) {
  int n = static_cast<int>(width / kLibrarySide);
  float g = (width - kLibrarySide * float(n)) / float(n + 1);
  // Narrower gaps than 10 give up a column, but one column always stays.
  while (g < 10 && n > 1) {
    g = (width - kLibrarySide * float(n - 1)) / float(n);
    --n;
  }
  if (n < 1) {
    n = 1;
    g = (width - kLibrarySide) / 2;
  }
  columns = n;
  gap = g;
}

// ---- layout ---------------------------------------------------------------------------------

void AddBrushPanel::setContentSize(scene::Size size) {
  CIPanel::setContentSize(size);
  // The base panel's done button is taken off on every layout; this panel places its own.
  removeDoneButton();
  setContentColor(220, 220, 220);
  const float W = size.width, H = size.height, b = getBarHeight();

  if (!m_bottom) {
    m_bottom = interfaceSprite("replacebrush_bottom.png");
    addChild(m_bottom);
  }
  const float imageWidth = m_bottom->contentSize().width;
  // The bottom strip is stretched to the full width; an image of zero width keeps scale 1 rather
  // than dividing by zero.
  m_bottom->setScale(imageWidth > 0 ? W / imageWidth : 1);
  const float hb = m_bottom->contentSize().height * m_bottom->scaleY();
  m_bottom->setPosition(scene::Point{W / 2, hb / 2});

  // The tab pages get the height left after the bar, the preview, the bottom strip and 80 more.
  const scene::Size library{W, H - b - kPreviewHeight - hb - 80};
  // build needs the library size, so it waits for the first layout and runs only once.
  if (!m_built) {
    build(library);
    m_built = true;
  }
  const scene::Size done = m_doneButton->backgroundSpriteForState(scene::Control::kStateNormal)->contentSize();
  m_doneButton->setPreferredSize(done);
  m_doneButton->setPosition(scene::Point{W - done.width + 10, hb / 2});
  // Stacked from the foot up: bottom strip, preview above it, tab pages above the preview.
  m_preview->setPosition(scene::Point{0, hb});
  m_preview->setContentSize({W, kPreviewHeight});
  m_tabView->setPosition(scene::Point{0, hb + kPreviewHeight});
  m_tabView->setContentSize(library);
  for (int tab = 0; tab < kTabs; ++tab) updateTabView(tab);
  placeFavourites(H, b);
}

void AddBrushPanel::build(scene::Size library) {
  m_doneButton = scene::ControlButton::create(interfaceScale9("replacebrush_done.png"));
  addChild(m_doneButton, 1);
  m_doneButton->addTarget(this, &AddBrushPanel::saveFavourites, scene::Control::kEventTouchDown);
  // Priority -10 against the 0 that makeBrushButton gives brush buttons.
  m_doneButton->setTouchPriority(-10);

  m_preview = ShowBrushView::create(m_calls);
  // Retained here and released in the destructor, so the pointer stays good after the autorelease.
  m_preview->retain();
  addChild(m_preview);

  m_tabView = CMyITabView::create();
  m_tabView->retain();
  addChild(m_tabView, 1);
  // Sized before the pictures go on: its first layout makes the tab buttons and pages.
  m_tabView->setContentSize(library);
  for (int tab = 0; tab < kTabs; ++tab) m_tabView->setTabButtonImage(tab, kTabFiles[tab].image);
  // Each list is stored by its tab index, so the load order changes only which file is read and
  // logged first.
  for (const int tab : kLoadOrder) {
    std::vector<std::string> names = splitBrushNames(scene::Resources::readText(kTabFiles[tab].list).value_or(""));
    // A list longer than kMaxNamesPerList is cut to that many, with one log line.
    if (names.size() > std::size_t(kMaxNamesPerList)) {
      scene::log("brush list %s: only the first %d of %zu names are shown", kTabFiles[tab].list, kMaxNamesPerList,
                 names.size());
      names.resize(std::size_t(kMaxNamesPerList));
    }
    m_lists[tab] = std::move(names);
  }

  const std::vector<std::string> names = readBrushNames(ToolHost::current().getFavouriteBrushConfigPath());
  // At most kSlots favourites are taken, so placeFavourites has a slot for each.
  for (int i = 0; i < kSlots && i < int(names.size()); ++i) {
    scene::ControlButton* button = makeBrushButton(names[std::size_t(i)], kFavouriteSide);
    button->setTag(kFavouriteTag + i);
    button->addTarget(this, &AddBrushPanel::selectFavoriateBrush, scene::Control::kEventTouchDown);
    button->addTarget(this, &AddBrushPanel::beginDragFavoriteBrush, scene::Control::kEventDragInside);
    addChild(button, 1);
    m_favourites.push_back({names[std::size_t(i)], button});
  }

  m_arrow = interfaceSprite("arrow.png");
  addChild(m_arrow, 2);
  m_arrow->setPosition(scene::Point{150, 290});
  // The hint arrow stays 3 seconds, then fades over 1; show restarts this each time the panel
  // appears.
  m_arrow->runAction(scene::Sequence::create({scene::DelayTime::create(3.0f), scene::FadeOut::create(1.0f)}));
}

void AddBrushPanel::placeFavourites(float H, float b) {
  m_slots.clear();
  for (int i = 0; i < kSlots; ++i) m_slots.push_back({30 + 40 * float(i), H - b - 40});
  // Slot i sits at x 30 + 40i, so the fourth at 150; while a favourite is dragged the slots are
  // refreshed but no button moves, so the dragged one is not snapped back.
  if (m_dragged.button) return;
  for (std::size_t i = 0; i < m_favourites.size(); ++i) m_favourites[i].button->setPosition(m_slots[i]);
}

scene::ControlButton* AddBrushPanel::makeBrushButton(const std::string& name, float side) {
  // A name that is not a bare bundle name gets the blank picture and one log line there.
  scene::ControlButton* button = scene::ControlButton::create(interfaceScale9(name + "_prev.png"));
  button->setPreferredSize({side, side});
  button->setTouchPriority(0);
  return button;
}

void AddBrushPanel::updateTabView(int tab) {
  if (tab < 0 || tab >= kTabs || !m_tabView) return;
  CITabLayer* page = m_tabView->getTabLayer(tab);
  if (!page) return;
  std::vector<scene::ControlButton*>& buttons = m_libraryButtons[tab];
  const std::vector<std::string>& names = m_lists[tab];
  // Buttons are made once per tab, on its first layout; later calls only re-place them.
  if (buttons.empty()) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      scene::ControlButton* button = makeBrushButton(names[i], kLibrarySide);
      button->setTag(tab * 100 + int(i));
      button->addTarget(this, &AddBrushPanel::selectLibraryBrush, scene::Control::kEventTouchDown);
      button->addTarget(this, &AddBrushPanel::beginDragInsertBrush, scene::Control::kEventDragInside);
      page->addChild(button);
      buttons.push_back(button);
    }
  }
  const scene::Size pageSize = page->contentSize();
  int n = 1;
  float g = 0;
  pageColumns(pageSize.width, n, g);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const int column = int(i) % n, row = int(i) / n;
    // Cells fill rows left to right from the top, each step a gap plus a side; column 1 of row 0
    // is centred at x = 2g + 1.5 × kLibrarySide.
    const float x = float(column) * (g + kLibrarySide) + g + kLibrarySide / 2;
    const float y = pageSize.height - (float(row) * (g + kLibrarySide) + g + kLibrarySide / 2);
    buttons[i]->setPosition(scene::Point{x, y});
    // The page does not scroll: a row past its foot would lie over the preview and take its touches.
    buttons[i]->setVisible(y - kLibrarySide / 2 >= 0);
  }
}

void AddBrushPanel::show(bool visible) {
  if (visible && m_arrow) {
    m_arrow->stopAllActions();
    m_arrow->setOpacity(255);
    m_arrow->runAction(scene::Sequence::create({scene::DelayTime::create(3.0f), scene::FadeOut::create(1.0f)}));
  }
  CIPanel::show(visible);
}

// ---- lookups ---------------------------------------------------------------------------------

scene::ControlButton* AddBrushPanel::libraryButton(int tab, int index) const {
  if (tab < 0 || tab >= kTabs || index < 0) return nullptr;
  const auto& buttons = m_libraryButtons[tab];
  return std::size_t(index) < buttons.size() ? buttons[std::size_t(index)] : nullptr;
}

const std::vector<std::string>& AddBrushPanel::libraryList(int tab) const {
  // A bad tab gets a shared empty list, so callers can always iterate the result.
  static const std::vector<std::string> none;
  return tab >= 0 && tab < kTabs ? m_lists[tab] : none;
}

std::vector<std::string> AddBrushPanel::favouriteNames() const {
  std::vector<std::string> names;
  for (const Favourite& favourite : m_favourites) names.push_back(favourite.name);
  return names;
}

scene::ControlButton* AddBrushPanel::favouriteButton(int index) const {
  if (index < 0 || std::size_t(index) >= m_favourites.size()) return nullptr;
  return m_favourites[std::size_t(index)].button.get();
}

const AddBrushPanel::Favourite* AddBrushPanel::favouriteWithTag(int tag) const {
  for (const Favourite& favourite : m_favourites) {
    if (favourite.button->tag() == tag) return &favourite;
  }
  return nullptr;
}

// The first of the kSlots favourite tags no button carries; with all taken, the last one.
int AddBrushPanel::freeFavouriteTag() const {
  for (int tag = kFavouriteTag; tag < kFavouriteTag + kSlots; ++tag) {
    if (!favouriteWithTag(tag)) return tag;
  }
  return kFavouriteTag + kSlots - 1;
}

const char* AddBrushPanel::getSelectedLibraryBrush() const {
  if (m_selectedTag == kNoSelection || m_selectedTag < 0) return nullptr;
  // Decodes the tab * 100 + index tag, so 205 is tab 2, name 5; the pointer stays valid while that
  // list is unchanged.
  const int tab = m_selectedTag / 100, index = m_selectedTag % 100;
  if (tab >= kTabs || std::size_t(index) >= m_lists[tab].size()) return nullptr;
  return m_lists[tab][std::size_t(index)].c_str();
}

// ---- choosing --------------------------------------------------------------------------------

void AddBrushPanel::selectLibraryBrush(scene::Ref* sender, unsigned event) {
  auto* button = dynamic_cast<scene::ControlButton*>(sender);
  if (!button) return;
  const int tag = button->tag();
  std::printf("button tag = %d, event = %d\n", tag, int(event));
  // A touch on the chosen button keeps its tint and only shows its preview again; any other moves
  // the tint from the old button to it.
  if (tag != m_selectedTag) {
    if (m_selectedTag != kNoSelection) tint(libraryButton(m_selectedTag / 100, m_selectedTag % 100), kPlain);
    tint(button, kChosen);
    m_selectedTag = tag;
  }
  const int tab = tag / 100, index = tag % 100;
  if (m_preview && tag >= 0 && tab < kTabs && std::size_t(index) < m_lists[tab].size()) {
    m_preview->showBrush(m_lists[tab][std::size_t(index)]);
  }
}

void AddBrushPanel::selectFavoriateBrush(scene::Ref* sender) {
  auto* button = dynamic_cast<scene::ControlButton*>(sender);
  if (!button) return;
  const int tag = button->tag();
  if (tag < kFavouriteTag || tag > kFavouriteTag + kSlots) return;
  // m_selectedTag is left as it is, so a library pick stays what saveFavourites writes after the
  // favourites.
  for (const Favourite& favourite : m_favourites) tint(favourite.button.get(), kPlain);
  tint(button, kChosen);
  if (const Favourite* favourite = favouriteWithTag(tag); favourite && m_preview) m_preview->showBrush(favourite->name);
}

// ---- done ------------------------------------------------------------------------------------

void AddBrushPanel::saveFavourites(scene::Ref*) {
  const std::string path = ToolHost::current().getFavouriteBrushConfigPath();
  // Read before writing, to keep the pick and the lines that follow the favourites.
  const std::vector<std::string> old = readBrushNames(path);
  std::vector<std::string> names = favouriteNames();
  // Line 8 is the bar's pick after a reload; with a shorter row the bar takes its first preview
  // anyway, and a pick written there would become a favourite.
  if (names.size() == std::size_t(kFavouriteLines)) {
    // The chosen library brush is the pick; without one the old file's pick is kept, and each old
    // line after it is carried over, so a full row over an old file of kSlots + 3 lines with no
    // choice writes those 3 lines back unchanged.
    if (const char* pick = getSelectedLibraryBrush())
      names.emplace_back(pick);
    else if (old.size() > std::size_t(kFavouriteLines))
      names.push_back(old[std::size_t(kFavouriteLines)]);
    for (std::size_t i = std::size_t(kFavouriteLines) + 1; i < old.size(); ++i) names.push_back(old[i]);
  }
  // A failed write logs and leaves the old file whole; the selector closes either way.
  if (path.empty())
    scene::log("favourite brushes: no file to write");
  else
    writeBrushNames(path, names);
  done();
  close();
}

}  // namespace tools
