// The brush bar over the stand-in document view: layout, labels, applying, dragging the chosen
// preview to reorder the favourites file, reloading and replacing.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BrushNameFile.h"
#include "BrushValueList.h"
#include "BrushesBar.h"
#include "BusRecorder.h"
#include "FakeDrawView.h"
#include "TempDir.h"
#include "ToolsFixture.h"

namespace {

namespace fs = std::filesystem;
using tools::BrushesBar;

constexpr float kRow = 26;  // the previews' centre line in window points (bar at y 0, 50 high)

// Reads the whole file as raw bytes, so tests compare the exact text including newlines.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class BrushBarTest : public tooltest::ToolsFixture<1200, 800> {
 protected:
  BrushBarTest() {
    // The brush value list is global. Clearing it before and after each test keeps one test from
    // seeing another's remembered values.
    tools::getBrushValueList().clear();
    // The favourites file lives in the temporary HOME, and the host reports its path, so the bar
    // reads and writes only there.
    favourites = resources.home() / "favouritebrushconfig.txt";
    host.favouritePath = favourites.string();
  }
  ~BrushBarTest() override { tools::getBrushValueList().clear(); }

  BrushesBar* make(const std::string& file) {
    // Each name gets an 8x8 picture called <name>_prev.png before the file is written and the bar
    // laid out. The tag and delegate are set before layout, so the bar can reach the fake view
    // from its first call.
    for (const std::string& name : tools::splitBrushNames(file)) resources.addPicture(name + "_prev.png", 8, 8);
    std::ofstream(favourites, std::ios::binary) << file;
    BrushesBar* bar = BrushesBar::create();
    bar->setTag(201);
    bar->setBrushDelegate(&view);
    bar->setContentSize({1200, 50});
    root->addChild(bar, 1);
    return bar;
  }
  // The chosen preview is tinted 166 grey and the rest stay white, so the tint shows which preview
  // is selected.
  static scene::Color3B tint(const scene::ControlButton* preview) { return preview->backgroundSprite()->color(); }
  void frames(int n) {
    // Each step is one frame of 1/30 s, so 27 frames make 0.9 s.
    for (int i = 0; i < n; ++i) tool.step();
  }

  fs::path favourites;
  tooltest::FakeDrawView view;
};

TEST_F(BrushBarTest, PreviewsSitInSlotsWithTheFirstChosenAndReplaceAfterThem) {
  // Spaces and newlines separate names alike, giving three previews.
  BrushesBar* bar = make("a b\nc\n");
  ASSERT_EQ(bar->previews().size(), 3u);
  // Slots are 40 points apart from x 100, and the replace button takes the next free slot at 220.
  const float xs[] = {100, 140, 180};
  for (int i = 0; i < 3; ++i) {
    const scene::ControlButton* preview = bar->previews()[std::size_t(i)];
    EXPECT_EQ(preview->position(), (scene::Point{xs[i], 26})) << i;
    EXPECT_EQ(preview->tag(), i);
    EXPECT_EQ(preview->contentSize(), (scene::Size{30, 30}));
    EXPECT_EQ(tint(preview), i == 0 ? (scene::Color3B{166, 166, 166}) : (scene::Color3B{255, 255, 255})) << i;
  }
  ASSERT_NE(bar->replaceButton(), nullptr);
  EXPECT_EQ(bar->replaceButton()->position(), (scene::Point{220, 26}));
  // The sliders start after the rule, left to right, each right of its label.
  float last = 260;
  // Each label must lie right of the previous slider, and each slider right of its own label.
  for (int kind : tools::BrushSliders::kKinds) {
    const scene::Label* label = bar->sliders().label(kind);
    const scene::ControlSlider* slider = bar->sliders().slider(kind);
    ASSERT_TRUE(label && slider) << kind;
    EXPECT_GT(label->position().x, last);
    EXPECT_GT(slider->position().x, label->position().x);
    last = slider->position().x;
  }
  // A second layout adds nothing.
  const std::size_t children = bar->children().size();
  bar->setContentSize({1200, 50});
  EXPECT_EQ(bar->children().size(), children);
}

TEST_F(BrushBarTest, SliderChangesShowFourCharactersAndReachDelegateAndRecord) {
  BrushesBar* bar = make("a b c");
  // A record for "a", the chosen brush, gives slider changes somewhere to be saved.
  tools::addBrushValues(tools::getBrushValueList(), "a", 1, 1, 1, 1);
  // Each label keeps at most four characters of the value: 2.71828 shows as 2.71, 1e-05 as 1e-0
  // and 0.333333 as 0.33. The delegate still receives the full %g value.
  struct Case {
    int kind;
    float value;
    const char* label;
    const char* call;
  } cases[] = {
      {3, 2.71828f, "Radius:2.71", "setBrushSetting 3 2.71828"},
      {3, -1.5f, "Radius:-1.5", "setBrushSetting 3 -1.5"},
      {3, 1e-05f, "Radius:1e-0", "setBrushSetting 3 1e-05"},
      {4, 0.333333f, "Hardness:0.33", "setBrushSetting 4 0.333333"},
      {0, 0.5f, "Opaque:0.5", "setBrushSetting 0 0.5"},
  };
  for (const Case& c : cases) {
    view.calls.clear();
    bar->sliders().slider(c.kind)->setValue(c.value);
    EXPECT_EQ(bar->sliders().label(c.kind)->string(), c.label);
    EXPECT_EQ(view.calls, std::vector<std::string>{c.call}) << c.label;
  }
  // The record is expected to hold the last radius, hardness and opacity set. Pressure was never
  // moved, so it stays 1.
  float radius = 0, opaque = 0, pressure = 0, hardness = 0;
  tools::getBrushValues(tools::getBrushValueList(), "a", &radius, &opaque, &pressure, &hardness);
  EXPECT_FLOAT_EQ(radius, 1e-05f);
  EXPECT_FLOAT_EQ(hardness, 0.333333f);
  EXPECT_FLOAT_EQ(opaque, 0.5f);
  EXPECT_FLOAT_EQ(pressure, 1);
}

TEST_F(BrushBarTest, ApplySelectsThenLoadsTheClampedRememberedValues) {
  BrushesBar* bar = make("a b c");
  // Radius 7 is expected to be clamped to 5 in the delegate call, the slider and the record alike.
  // The settings go out after selectBrush in the order 3, 0, 5, 4.
  tools::addBrushValues(tools::getBrushValueList(), "a", 7, 0.5f, 0.25f, 0.75f);
  view.calls.clear();
  bar->applySelectedBrush();
  EXPECT_EQ(view.calls, (std::vector<std::string>{"selectBrush a", "setBrushSetting 3 5", "setBrushSetting 0 0.5",
                                                  "setBrushSetting 5 0.25", "setBrushSetting 4 0.75"}));
  EXPECT_FLOAT_EQ(bar->sliders().slider(3)->value(), 5);
  float radius = 0;
  tools::getBrushValues(tools::getBrushValueList(), "a", &radius, nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(radius, 5);

  // Without a record the sliders keep their values and the delegate hears only the choice.
  view.calls.clear();
  // b has no record, so tapping its slot sends only selectBrush, and the grey tint moves to b.
  touches.tap(140, kRow);
  EXPECT_EQ(view.calls, std::vector<std::string>{"selectBrush b"});
  EXPECT_EQ(bar->selectedIndex(), 1);
  EXPECT_EQ(tint(bar->previews()[0]), (scene::Color3B{255, 255, 255}));
  EXPECT_EQ(tint(bar->previews()[1]), (scene::Color3B{166, 166, 166}));
}

TEST_F(BrushBarTest, DraggingTheChosenPreviewReordersTheFileAfterTheDelay) {
  BrushesBar* bar = make("a b c");
  // Pressing the chosen preview and moving 4 points starts the drag. The preview hides and a ghost
  // follows at 0.45 scale and opacity 128.
  touches.press(100, kRow);
  touches.move(104, kRow);
  ASSERT_NE(bar->dragGhost(), nullptr);
  EXPECT_FALSE(bar->previews()[0]->isVisible());
  EXPECT_FLOAT_EQ(bar->dragGhost()->scaleX(), 0.45f);
  EXPECT_EQ(bar->dragGhost()->opacity(), 128);
  // A drop at x 300, past the last slot, moves a to the end, and the other previews shift one slot
  // left.
  touches.move(300, kRow);
  touches.release(300, kRow);
  EXPECT_EQ(bar->dragGhost(), nullptr);
  EXPECT_TRUE(bar->previews()[0]->isVisible());
  EXPECT_EQ(bar->previews()[0]->position(), (scene::Point{180, 26}));
  EXPECT_EQ(bar->slotOrder(), (std::vector<int>{1, 2, 0}));
  // 25 frames is about 0.83 s and 27 frames is 0.9 s, so the delayed write falls between the two
  // checks.
  frames(25);
  EXPECT_EQ(readFile(favourites), "a b c") << "written before 0.9 s";
  frames(2);
  // The written form puts one name per line, unlike the space-separated original.
  EXPECT_EQ(readFile(favourites), "b\nc\na\n");
  // The other previews slid one slot left; the tags keep their favourite indices.
  EXPECT_EQ(bar->previews()[1]->position(), (scene::Point{100, 26}));
  EXPECT_EQ(bar->previews()[2]->position(), (scene::Point{140, 26}));
  EXPECT_EQ(bar->previews()[1]->tag(), 1);
  // favourites() is expected to keep the load order, while slotOrder holds the new arrangement.
  EXPECT_EQ(bar->favourites(), (std::vector<std::string>{"a", "b", "c"}));
  // No temporary file stays beside the favourites.
  std::vector<std::string> files;
  // Only the favourites file may remain, so the write must not leave a temporary file behind.
  for (const auto& entry : fs::directory_iterator(favourites.parent_path())) files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"favouritebrushconfig.txt"});
}

TEST_F(BrushBarTest, DragsThatEndWhereTheyBeganOrAreNotOfTheChosenPreviewWriteNothing) {
  BrushesBar* bar = make("a b c");
  // Back to its own slot.
  touches.drag({100, kRow}, {{104, kRow}, {300, kRow}, {90, kRow}});
  EXPECT_EQ(bar->slotOrder(), (std::vector<int>{0, 1, 2}));
  // A preview that is not chosen does not drag.
  touches.press(140, kRow);
  touches.move(144, kRow);
  touches.move(300, kRow);
  EXPECT_EQ(bar->dragGhost(), nullptr);
  EXPECT_TRUE(bar->previews()[1]->isVisible());
  touches.release(300, kRow);
  // 40 frames is past the write delay, which shows that no write was waiting.
  frames(40);
  EXPECT_EQ(readFile(favourites), "a b c");
  EXPECT_EQ(bar->previews()[1]->position(), (scene::Point{140, 26}));
}

TEST_F(BrushBarTest, CancelMidDragRestoresThePreviewsAndWritesNothing) {
  BrushesBar* bar = make("a b c");
  touches.press(100, kRow);
  touches.move(104, kRow);
  touches.move(300, kRow);
  // Cancelling after a few held frames removes the ghost, shows every preview and resets the
  // order. 30 more frames change neither the positions nor the file.
  frames(3);
  touches.cancel(300, kRow);
  EXPECT_EQ(bar->dragGhost(), nullptr);
  for (const scene::Node* child : std::vector<scene::Node*>(bar->previews().begin(), bar->previews().end())) {
    EXPECT_TRUE(child->isVisible());
  }
  EXPECT_EQ(bar->slotOrder(), (std::vector<int>{0, 1, 2}));
  frames(30);
  EXPECT_EQ(bar->previews()[0]->position(), (scene::Point{100, 26}));
  EXPECT_EQ(bar->previews()[1]->position(), (scene::Point{140, 26}));
  EXPECT_EQ(readFile(favourites), "a b c");
  // The bar takes touches as before.
  touches.tap(140, kRow);
  EXPECT_EQ(bar->selectedIndex(), 1);
}

TEST_F(BrushBarTest, LeavingTheStageAbandonsTheDragAndWritesAWaitingCommitAtOnce) {
  BrushesBar* bar = make("a b c");
  // The first drop leaves b c a waiting for its delayed write.
  touches.drag({100, kRow}, {{104, kRow}, {300, kRow}});  // b c a, waiting
  touches.press(180, kRow);
  touches.move(184, kRow);
  // a now sits in slot 2 at x 180, and moving it to x 50 would put it first again.
  touches.move(50, kRow);  // a back to the front, held
  ASSERT_NE(bar->dragGhost(), nullptr);
  scene::RefPtr<BrushesBar> kept(bar);
  // The RefPtr keeps the bar alive off the stage. Leaving writes the waiting b c a at once and
  // drops the held drag without applying it.
  bar->removeFromParent(false);
  EXPECT_EQ(readFile(favourites), "b\nc\na\n");
  EXPECT_EQ(bar->dragGhost(), nullptr);
  EXPECT_TRUE(bar->previews()[0]->isVisible());
  // After the bar is added back, the old touch's release changes nothing, and the file stays b c
  // a.
  root->addChild(bar, 1);
  touches.release(50, kRow);
  frames(40);
  EXPECT_EQ(readFile(favourites), "b\nc\na\n");
  EXPECT_EQ(bar->previews()[0]->position(), (scene::Point{180, 26}));
}

TEST_F(BrushBarTest, SecondDragBeforeTheCommitEndsInItsFinalOrderEachNameOnce) {
  BrushesBar* bar = make("a b c");
  touches.drag({100, kRow}, {{104, kRow}, {300, kRow}});  // b c a
  // Ten frames into the first drop's delay, tapping slot 0 chooses b, whose index stays 1.
  frames(10);
  touches.tap(100, kRow);  // choose b, now in slot 0
  ASSERT_EQ(bar->selectedIndex(), 1);
  touches.press(100, kRow);
  touches.move(104, kRow);
  // Dropping at x 150 puts b in slot 1. While b is held past the first commit time, nothing is
  // written.
  touches.move(150, kRow);  // between slots 1 and 2: slot 1
  frames(30);               // past the first drop's commit time while held
  EXPECT_EQ(readFile(favourites), "a b c") << "a commit in the middle of a drag";
  touches.release(150, kRow);
  // After release, the final order c b a is written once, with each name once.
  frames(27);
  EXPECT_EQ(readFile(favourites), "c\nb\na\n");
}

TEST_F(BrushBarTest, ReloadedPreviewsTakeTheirTouchesBeforeTheSliders) {
  BrushesBar* bar = make("a b c");
  // The file is rewritten with four names and d gets a picture. The reload is expected to reselect
  // only the first favourite.
  std::ofstream(favourites, std::ios::binary | std::ios::trunc) << "a\nb\nc\nd\n";
  resources.addPicture("d_prev.png", 8, 8);
  view.calls.clear();
  bar->reloadFavouriteBrushes();
  EXPECT_EQ(view.calls, std::vector<std::string>{"selectBrush a"});
  ASSERT_EQ(bar->previews().size(), 4u);
  // Four slots from x 100 put the replace button at 260.
  EXPECT_EQ(bar->replaceButton()->position(), (scene::Point{260, 26})) << "the replace button follows the previews";
  // Taps on the reloaded previews select b and then a, so the new previews get touches ahead of
  // the sliders.
  touches.tap(140, kRow);
  touches.tap(100, kRow);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"selectBrush a", "selectBrush b", "selectBrush a"}));
  EXPECT_EQ(bar->selectedIndex(), 0);
  int previews = 0;
  // Counting ControlButton children shows that the old previews were removed on reload rather than
  // kept.
  for (const auto& child : bar->children()) previews += dynamic_cast<scene::ControlButton*>(child.get()) != nullptr;
  EXPECT_EQ(previews, 5) << "four previews and the replace button";
}

TEST_F(BrushBarTest, EighthSlotReplacePicksItAndAsksForTheSelector) {
  // The recorder logs each notification with this name that is posted while it lives.
  tooltest::BusRecorder bus{"notificationActiveAddBrushPanel"};
  BrushesBar* few = make("a b c");
  // With three favourites, the replace button at 220 posts nothing when tapped.
  touches.tap(220, kRow);
  EXPECT_TRUE(bus.lines().empty()) << "fewer than eight";
  few->removeFromParent();

  // Nine names give only eight previews. Replace then selects slot 7's brush h and posts the
  // notification.
  BrushesBar* bar = make("a b c d e f g h i");
  ASSERT_EQ(bar->previews().size(), 8u);
  view.calls.clear();
  touches.tap(bar->replaceButton()->position().x, kRow);
  EXPECT_EQ(view.calls, std::vector<std::string>{"selectBrush h"});
  EXPECT_EQ(bar->selectedIndex(), 7);
  EXPECT_EQ(bus.lines(), std::vector<std::string>{"notificationActiveAddBrushPanel"});
}

TEST_F(BrushBarTest, ReplacingTheChosenFavourite) {
  BrushesBar* bar = make("a b c");
  resources.addPicture("z_prev.png", 8, 8);
  // A name already among the favourites leaves the file untouched.
  bar->replaceSelectedBrush("b");
  EXPECT_EQ(readFile(favourites), "a b c") << "already a favourite";

  view.calls.clear();
  // z takes the chosen slot 0. Its new preview keeps slot 0's tag, position, size and grey tint,
  // and it is parented to the bar.
  bar->replaceSelectedBrush("z");
  EXPECT_EQ(readFile(favourites), "z\nb\nc\n");
  EXPECT_EQ(view.calls, std::vector<std::string>{"selectBrush z"});
  const scene::ControlButton* preview = bar->previews()[0];
  EXPECT_EQ(preview->tag(), 0);
  EXPECT_EQ(preview->position(), (scene::Point{100, 26}));
  EXPECT_EQ(preview->contentSize(), (scene::Size{30, 30}));
  EXPECT_EQ(tint(preview), (scene::Color3B{166, 166, 166}));
  EXPECT_EQ(preview->parent(), bar);
}

TEST_F(BrushBarTest, NoFavouritesShowNoPreviewsAndReplaceChangesNothing) {
  // With an empty file the replace button moves to the first slot at 100, and applying or
  // replacing changes nothing.
  BrushesBar* bar = make("");
  EXPECT_TRUE(bar->previews().empty());
  EXPECT_EQ(bar->replaceButton()->position(), (scene::Point{100, 26}));
  bar->applySelectedBrush();
  bar->replaceSelectedBrush("z");
  EXPECT_TRUE(bar->favourites().empty());
  EXPECT_EQ(readFile(favourites), "");
  // The sliders still reach the delegate.
  bar->sliders().slider(5)->setValue(0.5f);
  EXPECT_EQ(view.calls, std::vector<std::string>{"setBrushSetting 5 0.5"});
}

TEST_F(BrushBarTest, RefusedNamesShowThePlaceholderAndSelectNothing) {
  // "../a" is refused: its preview shows a 1-pixel placeholder and applying it sends nothing,
  // while b still selects.
  BrushesBar* bar = make("../a b");
  ASSERT_EQ(bar->previews().size(), 2u);
  EXPECT_EQ(bar->previews()[0]->backgroundSprite()->texture()->pixelsWide(), 1) << "the blank placeholder";
  bar->applySelectedBrush();
  touches.tap(140, kRow);
  EXPECT_EQ(view.calls, std::vector<std::string>{"selectBrush b"});
}

TEST(BrushNameFile, FailedWriteLeavesNoTemporaryFile) {
  test::TempDir dir;
  const fs::path blocked = dir.path() / "taken";
  // A directory at the target path makes the write fail and stays intact. A missing parent folder
  // fails as well. Afterwards "taken" is the only entry, so no temporary file remains.
  fs::create_directories(blocked / "inside");
  EXPECT_FALSE(tools::writeBrushNames(blocked.string(), {"a"}));
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_FALSE(tools::writeBrushNames((dir.path() / "missing" / "file").string(), {"a"}));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

}  // namespace
