// The favourite-brush selector at 300 x 480: library pages from the lists, reordering and adding
// favourites by dragging, cancelled drags, and what done writes to the favourites file.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AddBrushPanel.h"
#include "CMyITabView.h"
#include "RecordingDocCalls.h"
#include "Resources.h"
#include "SelectorArtwork.h"
#include "Texture2D.h"
#include "ToolsFixture.h"

namespace {

using tools::AddBrushPanel;

// Window y of the favourites row: the panel's 480 height less 23 and 40.
constexpr float kRowY = 480 - 23 - 40;

// A file that can't be opened yields an empty string.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

struct PanelEvents : tools::CIPanelDelegate {
  void panelClosed(tools::CIPanel*) override { events.push_back("closed"); }
  void panelAction1(tools::CIPanel*) override { events.push_back("action1"); }
  void panelAction2(tools::CIPanel*) override { events.push_back("action2"); }
  void panelDone(tools::CIPanel*) override { events.push_back("done"); }
  std::vector<std::string> events;
};

class FavouriteSelector : public tooltest::ToolsFixture<800, 600> {
 protected:
  void SetUp() override {
    tooltest::g_calls.clear();
    host.temporaryDirectory = resources.home().string();
    host.favouritePath = (resources.home() / "favouritebrushconfig.txt").string();
    writeFavourites("f0 f1 f2 f3 f4 f5 f6\nf7\n");
    resources.addFile("brush.txt", "lib0 lib1\n\n");
    resources.addFile("pen.txt", "pen0\n");
    for (const char* name : {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "lib0", "lib1", "pen0"})
      resources.addPicture(std::string(name) + "_prev.png", 8, 8);
  }
  void writeFavourites(const std::string& text) { std::ofstream(host.favouritePath) << text; }
  std::string favouritesFile() const { return readFile(host.favouritePath); }

  // The panel fills 300 x 480, records its document calls and reports to the delegate.
  AddBrushPanel* make() {
    AddBrushPanel* panel = AddBrushPanel::create(tooltest::recordingCalls());
    panel->setTag(102);
    panel->setDelegate(&delegate);
    panel->setContentSize({300, 480});
    panel->setParentNode(root);
    return panel;
  }
  // Settles the 0.3 s moves.
  void settle() { tool.run(0.4); }
  // Touches take window coordinates, so a button's position is converted through its parent.
  static scene::Point windowPoint(scene::Node* node) {
    return node->parent()->convertToWorldSpace(node->position());
  }
  // Presses a button and moves a little, which starts its drag.
  void pickUp(scene::Node* button) {
    const scene::Point p = windowPoint(button);
    touches.press(p.x, p.y);
    touches.move(p.x + 2, p.y);
  }
  void pressDone(AddBrushPanel* panel) {
    const scene::Point p = windowPoint(panel->doneButton());
    touches.tap(p.x, p.y);
  }
  // Package names loaded for previews, in order.
  std::vector<std::string> previewed() const {
    std::vector<std::string> out;
    for (const auto& call : tooltest::named("brushCreateFromPackage")) out.push_back(call.text);
    return out;
  }
  PanelEvents delegate;
};

TEST_F(FavouriteSelector, LibraryPagesComeFromTheListsInColumns) {
  std::string many;
  for (int i = 0; i < 120; ++i) many += "o" + std::to_string(i) + " ";
  resources.addFile("other.txt", many);
  AddBrushPanel* panel = make();
  // Tab 0 reads brush.txt and tab 1 reads pen.txt. Tab 2 has no list, and tab 4's 120 names are
  // cut to 100, the room that tags of tab x 100 + index leave.
  EXPECT_EQ(panel->libraryList(0), (std::vector<std::string>{"lib0", "lib1"})) << "a blank line adds nothing";
  ASSERT_NE(panel->libraryButton(0, 1), nullptr);
  EXPECT_EQ(panel->libraryButton(0, 2), nullptr);
  EXPECT_EQ(panel->libraryButton(0, 1)->tag(), 1);
  EXPECT_EQ(panel->libraryButton(1, 0)->tag(), 100);
  EXPECT_TRUE(panel->libraryList(2).empty()) << "a missing list";
  EXPECT_EQ(panel->libraryList(4).size(), 100u) << "tags tab x 100 + i leave room for 100";

  struct Row {
    float width;
    int columns;
    float gap;
  };
  for (const Row row : {Row{300, 7, 11.25f}, Row{35, 1, 2.5f}, Row{20, 1, -5}, Row{60, 1, 15}}) {
    int n = 0;
    float g = 0;
    // Every row fits gap = (width − 30n) / (n + 1). For example, 300 gives (300 − 210) / 8 = 11.25
    // and 20 gives (20 − 30) / 2 = −5, so one column is kept even when the gap is negative.
    AddBrushPanel::pageColumns(row.width, n, g);
    EXPECT_EQ(n, row.columns) << row.width;
    EXPECT_FLOAT_EQ(g, row.gap) << row.width;
  }
  const scene::Size page = panel->tabView()->getTabLayer(0)->contentSize();
  EXPECT_EQ(page.width, 300);
  // Column 1's centre is the gap plus the 41.25 stride plus half of 30. Its row sits 26.25 below
  // the page top.
  EXPECT_EQ(panel->libraryButton(0, 1)->position(), (scene::Point{11.25f + 41.25f + 15, page.height - 26.25f}));
}

TEST_F(FavouriteSelector, FavouriteDraggedAlongTheRowTakesTheSlotUnderThePointer) {
  AddBrushPanel* panel = make();
  ASSERT_EQ(panel->favouriteNames().size(), 7u) << "line 8 is not a favourite";
  EXPECT_EQ(panel->slotPositions()[6], (scene::Point{270, kRowY}));
  pickUp(panel->favouriteButton(2));
  ASSERT_NE(panel->draggedButton(), nullptr);
  EXPECT_EQ(panel->draggedButton()->opacity(), 128);
  // With f2 lifted, x = 210 lands on slot 5. Releasing puts f2 after f5, and every button settles
  // on its slot.
  touches.move(210, kRowY);
  EXPECT_EQ(panel->insertionSlot(), 5);
  touches.release(210, kRowY);
  settle();
  EXPECT_EQ(panel->favouriteNames(), (std::vector<std::string>{"f0", "f1", "f3", "f4", "f5", "f2", "f6"}));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(panel->favouriteButton(i)->position(), panel->slotPositions()[std::size_t(i)]);
  // A favourite's tag is 10000 plus its original index and stays the same through moves. The
  // dragged button returns to full opacity and scale.
  EXPECT_EQ(panel->favouriteButton(5)->tag(), 10002) << "a favourite keeps its tag";
  EXPECT_EQ(panel->favouriteButton(5)->opacity(), 255);
  EXPECT_EQ(panel->favouriteButton(5)->scaleX(), 1);

  pressDone(panel);
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"done", "closed"}));
  EXPECT_EQ(favouritesFile(), "f0\nf1\nf3\nf4\nf5\nf2\nf6\nf7\n") << "line 8 kept without a pick";
  delegate.events.clear();
  const scene::Point lib = windowPoint(panel->libraryButton(0, 1));
  touches.tap(lib.x, lib.y);
  pressDone(panel);
  EXPECT_EQ(favouritesFile(), "f0\nf1\nf3\nf4\nf5\nf2\nf6\nlib1\n") << "the pick is line 8";
  // Looks for a leftover temporary file named after the favourites file.
  for (const auto& entry : std::filesystem::directory_iterator(resources.home()))
    EXPECT_EQ(entry.path().filename().string().find("favouritebrushconfig.txt."), std::string::npos)
        << "a temporary file is left: " << entry.path();
}

TEST_F(FavouriteSelector, TargetSlotFollowsTheSlotCentres) {
  struct Row {
    float x;
    int slot;
  };
  // From a full row less the dragged favourite 0: six remain, so slot 6 is the end.
  for (const Row row : {Row{10, 0}, Row{30, 0}, Row{31, 1}, Row{150, 3}, Row{250, 6}, Row{290, 6}}) {
    AddBrushPanel* panel = make();
    pickUp(panel->favouriteButton(0));
    // kRowY + 29 is still inside the band. The expected slots count the slot centres left of x,
    // capped at slot 6: 30 gives 0, 31 gives 1, and 290 stays at 6.
    touches.move(row.x, kRowY + 29);
    EXPECT_EQ(panel->insertionSlot(), row.slot) << "x " << row.x;
    touches.release(row.x, kRowY + 29);
    panel->removeFromParent(true);
  }
}

TEST_F(FavouriteSelector, DropOutsideTheBandGoesToTheLastSlot) {
  AddBrushPanel* panel = make();
  pickUp(panel->favouriteButton(2));
  touches.move(210, kRowY);
  touches.move(210, kRowY - 30);
  EXPECT_EQ(panel->insertionSlot(), -1) << "the band's edge is outside";
  // A release outside the band sends the favourite to the last slot, and the others close up.
  touches.release(210, kRowY - 30);
  settle();
  EXPECT_EQ(panel->favouriteNames(), (std::vector<std::string>{"f0", "f1", "f3", "f4", "f5", "f6", "f2"}));
  EXPECT_EQ(panel->favouriteButton(6)->position(), panel->slotPositions()[6]);
  EXPECT_EQ(panel->favouriteButton(4)->position(), panel->slotPositions()[4]) << "the row closed up";
}

TEST_F(FavouriteSelector, LibraryBrushDraggedIntoAFullRowPushesTheLastOut) {
  AddBrushPanel* panel = make();
  scene::ControlButton* f6 = panel->favouriteButton(6);
  pickUp(panel->libraryButton(0, 0));
  ASSERT_NE(panel->draggedButton(), nullptr);
  // A library drag makes a ghost button tagged −1. Hovering at slot 2 in a full row takes f6 out,
  // and moving 40 off the row puts it back.
  EXPECT_TRUE(panel->isDraggingFromLibrary());
  EXPECT_EQ(panel->draggedButton()->tag(), -1);
  touches.move(110, kRowY);
  EXPECT_EQ(panel->insertionSlot(), 2);
  EXPECT_EQ(f6->parent(), nullptr) << "taken out of the row";
  touches.move(110, kRowY + 40);
  EXPECT_EQ(f6->parent(), panel) << "leaving the band brings it back";
  touches.move(110, kRowY);
  touches.release(110, kRowY);
  settle();
  EXPECT_EQ(panel->favouriteNames(), (std::vector<std::string>{"f0", "f1", "lib0", "f2", "f3", "f4", "f5"}));
  // lib0 takes slot 2 and f6's tag, 10006. f6 is gone, and the newcomer is sized 36 x 36.
  EXPECT_EQ(panel->favouriteButton(2)->tag(), 10006) << "the newcomer takes the pushed-out tag";
  EXPECT_EQ(panel->favouriteButton(2)->preferredSize(), (scene::Size{36, 36}));
  EXPECT_EQ(panel->favouriteButton(2)->position(), panel->slotPositions()[2]);
  EXPECT_EQ(panel->draggedButton(), nullptr);

  // A drop outside the band discards the newcomer and leaves the row whole.
  pickUp(panel->libraryButton(0, 1));
  touches.move(110, kRowY);
  // Released at y = 100, far from the band, the ghost is discarded and the row's last button stays
  // where it is.
  touches.release(110, 100);
  settle();
  EXPECT_EQ(panel->favouriteNames(), (std::vector<std::string>{"f0", "f1", "lib0", "f2", "f3", "f4", "f5"}));
  EXPECT_EQ(panel->favouriteButton(6)->parent(), panel);
  EXPECT_EQ(panel->favouriteButton(6)->position(), panel->slotPositions()[6]);
}

TEST_F(FavouriteSelector, ShortRowClampsTheSlotAndWritesNoInventedLineEight) {
  writeFavourites("f0 f1 f2");
  AddBrushPanel* panel = make();
  pickUp(panel->favouriteButton(0));
  touches.move(290, kRowY);
  // With f0 lifted from a row of three, only slots 0 to 2 exist, so x = 290 gives slot 2.
  EXPECT_EQ(panel->insertionSlot(), 2) << "no slot past the row's end";
  touches.release(290, kRowY);
  settle();
  EXPECT_EQ(panel->favouriteNames(), (std::vector<std::string>{"f1", "f2", "f0"}));
  EXPECT_EQ(panel->favouriteButton(2)->position(), panel->slotPositions()[2]);

  // A library brush dropped into the short row pushes nothing out and takes a free tag.
  pickUp(panel->libraryButton(0, 0));
  touches.move(290, kRowY);
  touches.release(290, kRowY);
  settle();
  EXPECT_EQ(panel->favouriteNames(), (std::vector<std::string>{"f1", "f2", "f0", "lib0"}));
  // A short row pushes nothing out, and the newcomer takes the next free tag, 10003.
  EXPECT_EQ(panel->favouriteButton(3)->tag(), 10003);
  EXPECT_EQ(panel->favouriteButton(3)->position(), panel->slotPositions()[3]);

  const scene::Point lib = windowPoint(panel->libraryButton(0, 1));
  touches.tap(lib.x, lib.y);
  ASSERT_STREQ(panel->getSelectedLibraryBrush(), "lib1");
  pressDone(panel);
  EXPECT_EQ(favouritesFile(), "f1\nf2\nf0\nlib0\n");
}

TEST_F(FavouriteSelector, CancelledDragsPutEverythingBackAndWriteNothing) {
  AddBrushPanel* panel = make();
  pickUp(panel->favouriteButton(2));
  touches.move(210, kRowY);
  // Cancelling returns every button to its slot and resets the dragged button's opacity.
  touches.cancel(210, kRowY);
  settle();
  EXPECT_EQ(panel->draggedButton(), nullptr);
  EXPECT_EQ(panel->favouriteNames(), (std::vector<std::string>{"f0", "f1", "f2", "f3", "f4", "f5", "f6"}));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(panel->favouriteButton(i)->position(), panel->slotPositions()[std::size_t(i)]);
  EXPECT_EQ(panel->favouriteButton(2)->opacity(), 255);

  const std::size_t children = panel->children().size();
  pickUp(panel->libraryButton(0, 0));
  ASSERT_NE(panel->draggedButton(), nullptr);
  // The library ghost is added to the panel for the drag and removed on cancel.
  EXPECT_EQ(panel->children().size(), children + 1);
  touches.move(110, kRowY);
  touches.cancel(110, kRowY);
  settle();
  EXPECT_EQ(panel->draggedButton(), nullptr);
  EXPECT_EQ(panel->children().size(), children) << "the ghost is gone";
  EXPECT_EQ(panel->favouriteButton(6)->parent(), panel);
  EXPECT_EQ(panel->favouriteButton(6)->position(), panel->slotPositions()[6]);
  // Nothing was written, so the file keeps its original two lines.
  EXPECT_EQ(favouritesFile(), "f0 f1 f2 f3 f4 f5 f6\nf7\n");

  // A release with no drag under way moves nothing.
  const scene::Point f3 = windowPoint(panel->favouriteButton(3));
  touches.tap(f3.x, f3.y);
  EXPECT_EQ(panel->favouriteNames()[3], "f3");
}

TEST_F(FavouriteSelector, PickingPreviewsAndTintsTheChosenButton) {
  AddBrushPanel* panel = make();
  tooltest::g_calls.clear();
  const scene::Point lib = windowPoint(panel->libraryButton(0, 1));
  touches.tap(lib.x, lib.y);
  // Page 0's second button has tag 1. The chosen button is tinted grey and previewed as its name
  // plus .bru.
  EXPECT_EQ(panel->selectedLibraryTag(), 1);
  EXPECT_EQ(panel->libraryButton(0, 1)->backgroundSprite()->color(), (scene::Color3B{166, 166, 166}));
  const scene::Point f4 = windowPoint(panel->favouriteButton(4));
  touches.tap(f4.x, f4.y);
  EXPECT_EQ(panel->favouriteButton(4)->backgroundSprite()->color(), (scene::Color3B{166, 166, 166}));
  EXPECT_EQ(previewed(), (std::vector<std::string>{"lib1.bru", "f4.bru"}));

  // Switching tabs picks the new page's first brush.
  panel->tabView()->tabPressed(panel->tabView()->buttons()[1]);
  // Switching to tab 1 chooses its first brush (tag 100), untints page 0's pick and previews pen0.
  // Empty tab 2 then leaves tag 100 chosen.
  EXPECT_EQ(panel->selectedLibraryTag(), 100);
  EXPECT_EQ(panel->libraryButton(1, 0)->backgroundSprite()->color(), (scene::Color3B{166, 166, 166}));
  EXPECT_EQ(panel->libraryButton(0, 1)->backgroundSprite()->color(), (scene::Color3B{255, 255, 255}));
  EXPECT_EQ(previewed().back(), "pen0.bru");
  // An empty page has no first brush: nothing changes.
  panel->tabView()->tabPressed(panel->tabView()->buttons()[2]);
  EXPECT_EQ(panel->selectedLibraryTag(), 100);
}

TEST_F(FavouriteSelector, NamesWithFolderPartsPreviewNothing) {
  writeFavourites("../f0 f1");
  AddBrushPanel* panel = make();
  tooltest::g_calls.clear();
  const scene::Point f0 = windowPoint(panel->favouriteButton(0));
  touches.tap(f0.x, f0.y);
  EXPECT_TRUE(previewed().empty());
  // A name with ../ gets no preview, and its button shows the 1-pixel placeholder.
  EXPECT_EQ(panel->favouriteButton(0)->backgroundSprite()->texture()->pixelsWide(), 1) << "the placeholder";
}

TEST_F(FavouriteSelector, ArrowFadesAfterThreeSecondsEachTimeItShows) {
  AddBrushPanel* panel = make();
  const scene::RefPtr<AddBrushPanel> owner(panel);  // as the main view keeps it while hidden
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(panel->arrow()->opacity(), 255);
    // The arrow stays opaque until 3 s, is partly faded at 3.4 s and gone by 4.1 s. Hiding and
    // showing the panel restarts this.
    tool.run(2.9);
    EXPECT_EQ(panel->arrow()->opacity(), 255);
    tool.run(0.5);
    EXPECT_GT(panel->arrow()->opacity(), 0);
    EXPECT_LT(panel->arrow()->opacity(), 255);
    tool.run(0.7);
    EXPECT_EQ(panel->arrow()->opacity(), 0);
    panel->show(false);
    panel->show(true);
  }
}

TEST_F(FavouriteSelector, UnwritableFileIsLeftAndTheSelectorStillCloses) {
  // The favourites path is inside a folder that does not exist.
  host.favouritePath = (resources.home() / "missing" / "favouritebrushconfig.txt").string();
  AddBrushPanel* panel = make();
  EXPECT_TRUE(panel->favouriteNames().empty());
  pressDone(panel);
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"done", "closed"}));
  // Done still reports and closes. The folder is not created, and there is no file to read.
  EXPECT_FALSE(std::filesystem::exists(resources.home() / "missing"));
  EXPECT_TRUE(words(favouritesFile()).empty());
}

TEST(SelectorPictures, ResolveWithTheirListedSizes) {
  for (const auto& image : artwork::selector::kImages) {
    // Every listed selector picture must load from its full path with its listed width and height.
    scene::RefPtr<scene::Texture2D> texture(scene::Texture2D::createWithFile(scene::Resources::fullPath(image.name)));
    ASSERT_TRUE(texture) << image.name;
    EXPECT_EQ(texture->pixelsWide(), image.width) << image.name;
    EXPECT_EQ(texture->pixelsHigh(), image.height) << image.name;
  }
}

}  // namespace
