// The painting tools' widgets against plain peers doing the same work: a panel frame against its
// pictures as bare sprites (llvmpipe in an EGL surfaceless context), a table scroll step against
// moving bare nodes, a touch through 300 widgets against 300 bare hit tests, and a slider drag
// step against setting its label alone. Run with --benchmark_enable_random_interleaving=true
// and repetitions so that each pair shares the machine's load.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CCMyControlSlider.h"
#include "CIPanel.h"
#include "CITableView.h"
#include "ControlButton.h"
#include "ControlSlider.h"
#include "Director.h"
#include "EglWindow.h"
#include "GLView.h"
#include "InterfaceImages.h"
#include "Label.h"
#include "RenderContext.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "Touch.h"

namespace {

// The window and view size in points; the touch and slider code also subtracts y from kHeight,
// since touches are given from the top edge while the scene counts from the bottom.
constexpr int kWidth = 1024, kHeight = 768;

// A table data source in which every row is alike: the index is ignored, and count and height are
// plain fields so a benchmark can set them before the table is created.
struct Rows : tools::CITableViewDataSource {
  int count = 12;
  float height = 25;
  scene::Size cellSizeForTable(scene::TableView*) override { return {200, height}; }
  int numberOfCellsInTableView(scene::TableView*) override { return count; }
  scene::TableViewCell* tableCellAtIndex(scene::TableView* table, int) override {
    // A dequeued cell is reused only when it is a CITableViewCell; otherwise a new one is made
    // with dragging on and the row's size.
    auto* cell = dynamic_cast<tools::CITableViewCell*>(table->dequeueCell());
    if (!cell) {
      cell = tools::CITableViewCell::create();
      cell->setDragEnabled(true);
      cell->setContentSize({200, height});
    }
    return cell;
  }
};

// A director over a view of the window's size, purged when it goes.
struct Stage {
  // The director is given this view's address; the destructor body detaches it before the member
  // is destroyed.
  scene::GLView view;
  // One shared director, so only one Stage should be alive at a time; each benchmark makes its own
  // and the destructor resets it.
  scene::Director& director = scene::Director::shared();
  scene::Scene* root = nullptr;
  Stage() {
    view.setFrameSize(kWidth, kHeight);
    director.setOpenGLView(&view);
    root = scene::Scene::create();
    director.runWithScene(root);
  }
  ~Stage() {
    // The director is purged first and then loses its view pointer, so nothing in it refers to the
    // view once the Stage's members are destroyed.
    director.purge();
    director.setOpenGLView(nullptr);
  }
};

// A panel with ten buttons, a title, its content area and a 12-row table.
tools::CIPanel* buildPanel(scene::Node* parent, Rows& rows, scene::RefPtr<tools::CITableView>& table) {
  tools::CIPanel* panel = tools::CIPanel::create();
  panel->setTag(1);
  panel->setContentSize({240, 420});
  panel->setPosition(100, 100);
  panel->setTitle("Layers");
  // Ten 20 × 20 buttons in a row 22 points apart: x runs 15, 37, … 213, all at y 20.
  for (int i = 0; i < 10; ++i) {
    scene::ControlButton* button = scene::ControlButton::create(tools::interfaceScale9("Icon.png"));
    button->setPreferredSize({20, 20});
    button->setPosition(scene::Point{15 + 22.0f * float(i), 20});
    panel->addChild(button);
  }
  // rows is passed by address and the table is held by the caller's RefPtr, so the caller keeps
  // both for the whole benchmark.
  table = scene::RefPtr<tools::CITableView>::adopt(tools::CITableView::create(&rows, {200, 300}));
  table->setPosition(scene::Point{20, 60});
  panel->addChild(table.get());
  panel->setParentNode(parent);
  return panel;
}

// Every picture the tree shows, as a bare sprite over the same window rectangle.
void flatten(const scene::Node* node, scene::Node* into) {
  // A node that is not visible ends the walk for its whole subtree, so its children get no sprites
  // either.
  if (!node->isVisible()) return;
  scene::Texture2D* texture = nullptr;
  // The three casts are tried in turn and a later match replaces an earlier one; a node of none of
  // these types adds no sprite, but its children are still walked.
  if (auto* sprite = dynamic_cast<const scene::Sprite*>(node)) texture = sprite->texture();
  if (auto* label = dynamic_cast<const scene::Label*>(node)) texture = label->texture();
  if (auto* nine = dynamic_cast<const scene::Scale9Sprite*>(node)) texture = nine->texture();
  if (texture) {
    // The content box's bottom-left and top-right in world space give the bare sprite's place and
    // size; only the span between the two corners is carried over, not any rotation.
    const scene::Point a = node->convertToWorldSpace({0, 0});
    const scene::Size s = node->contentSize();
    const scene::Point b = node->convertToWorldSpace({s.width, s.height});
    scene::Sprite* bare = scene::Sprite::createWithTexture(texture);
    bare->setAnchorPoint({0, 0});
    bare->setPosition(a);
    tools::scaleToSize(bare, {b.x - a.x, b.y - a.y});
    into->addChild(bare);
  }
  // Each child's subtree follows its parent, so sprites are added to into parent first, in tree
  // order.
  for (const auto& child : node->children()) flatten(child.get(), into);
}

void BM_PanelFrame(benchmark::State& state) {
  test::EglWindow window(kWidth, kHeight);
  // Without an EGL context the benchmark reports an error and runs no iterations.
  if (!window.ok()) return state.SkipWithError("no GL");
  Stage stage;
  Rows rows;
  scene::RefPtr<tools::CITableView> table;
  buildPanel(stage.root, rows, table);
  window.bind();
  // One untimed frame first, so the work of the first draw is kept out of the timing.
  stage.director.mainLoop();
  for (auto _ : state) {
    stage.director.mainLoop();
    // glFinish waits for the GL to finish the frame, so the time includes the rasterising and not
    // only the queuing of commands.
    glFinish();
  }
}

void BM_PanelAsBareSprites(benchmark::State& state) {
  test::EglWindow window(kWidth, kHeight);
  if (!window.ok()) return state.SkipWithError("no GL");
  Stage stage;
  Rows rows;
  scene::RefPtr<tools::CITableView> table;
  // Built exactly as in BM_PanelFrame, so the flattened sprites use the very same textures.
  tools::CIPanel* panel = buildPanel(stage.root, rows, table);
  scene::Node* flat = scene::Node::create();
  // Flattening must come before the panel is hidden, since flatten skips any node that is not
  // visible.
  flatten(panel, flat);
  // The panel stays in the tree but hidden, so each frame draws only the bare sprites.
  panel->show(false);
  stage.root->addChild(flat);
  window.bind();
  stage.director.mainLoop();
  for (auto _ : state) {
    stage.director.mainLoop();
    glFinish();
  }
  // The number of bare sprites made, one per picture the panel showed.
  state.counters["sprites"] = double(flat->children().size());
}

void BM_TableScrollStep(benchmark::State& state) {
  // No window is made and no frame is drawn: only the cost of changing the offset is timed.
  scene::RenderContext::clearCurrent();
  Stage stage;
  Rows rows;
  // Fifty rows of 50 points give far more content than the table's 300-point height, so it has
  // room to scroll.
  rows.count = 50;
  rows.height = 50;
  scene::RefPtr<tools::CITableView> table =
      scene::RefPtr<tools::CITableView>::adopt(tools::CITableView::create(&rows, {200, 300}));
  stage.root->addChild(table.get());
  // The lowest allowed y offset; y then travels back and forth between it and 0.
  const float low = table->minContainerOffset().y;
  float y = low, step = 7;
  for (auto _ : state) {
    y += step;
    // On an overshoot the comma operator runs both steps: the step reverses and y moves back two
    // steps, one to undo the overshoot and one the other way; from −3, +7 gives 4, past 0, so step
    // becomes −7 and y becomes −10.
    if (y > 0 || y < low) step = -step, y += 2 * step;
    table->setContentOffset({0, y});
  }
}

void BM_MoveBareNodes(benchmark::State& state) {
  scene::RenderContext::clearCurrent();
  Stage stage;
  scene::Node* container = scene::Node::create();
  std::vector<scene::Node*> nodes;
  // Fifty nodes of 200 × 50, the count and size of the scroll benchmark's rows, as its plain peer.
  for (int i = 0; i < 50; ++i) {
    scene::Node* node = scene::Node::create();
    node->setContentSize({200, 50});
    container->addChild(node);
    nodes.push_back(node);
  }
  stage.root->addChild(container);
  float step = 7;
  int n = 0;
  for (auto _ : state) {
    // The direction flips every 300 iterations, so the nodes drift at most 2100 points (300 × 7)
    // before turning back.
    if (++n % 300 == 0) step = -step;
    for (scene::Node* node : nodes) node->setPosition(node->position().x, node->position().y + step);
    // Keeps the moves from being optimised away.
    benchmark::DoNotOptimize(nodes.front()->position());
  }
}

void BM_TouchThroughWidgets(benchmark::State& state) {
  scene::RenderContext::clearCurrent();
  Stage stage;
  for (int i = 0; i < 300; ++i) {
    scene::ControlButton* button = scene::ControlButton::create(tools::interfaceScale9("Icon.png"));
    button->setPreferredSize({30, 30});
    // A grid of 30 columns by 10 rows on 33-point steps, with positions from (20, 20) to (977,
    // 317).
    button->setPosition(scene::Point{20 + float(i % 30) * 33, 20 + float(i / 30) * 33});
    // Thirteen different priorities, 0 down to −12, so the buttons do not all share one priority.
    button->setTouchPriority(-(i % 13));
    stage.root->addChild(button);
  }
  stage.director.mainLoop();
  const int id[] = {1};
  const float x[] = {1010}, y[] = {68};  // window (1010, 700), on no widget: every one is asked
  for (auto _ : state) {
    // Each iteration is a whole tap, begin then end, with the same id and point.
    stage.view.handleTouchesBegan(id, x, y);
    stage.view.handleTouchesEnded(id, x, y);
  }
}

void BM_BareHitTests(benchmark::State& state) {
  scene::RenderContext::clearCurrent();
  Stage stage;
  std::vector<scene::Node*> nodes;
  for (int i = 0; i < 300; ++i) {
    scene::Node* node = scene::Node::create();
    node->setContentSize({30, 30});
    // The same 30 × 10 grid on 33-point steps, with positions starting at (5, 5).
    node->setPosition(scene::Point{5 + float(i % 30) * 33, 5 + float(i / 30) * 33});
    stage.root->addChild(node);
    nodes.push_back(node);
  }
  // The same window point as the touch peer's, given there as (1010, 68) from the top.
  const scene::Point at{1010, 700};
  for (auto _ : state) {
    int hits = 0;
    for (scene::Node* node : nodes) {
      const scene::Point p = node->convertToNodeSpace(at);
      // The left side of && is evaluated first, so every conversion and contains test still runs,
      // while the count stays 0, like the touch that meets no widget.
      hits += scene::Rect(0, 0, 30, 30).contains(p) && false;
    }
    benchmark::DoNotOptimize(hits);
  }
}

// A horizontal slider whose value is shown in a label, as the property bars do.
struct ValueLabel {
  // changed writes through this pointer, so it must be set before the slider can send a value.
  scene::Label* label = nullptr;
  // Room for the rounded value and its terminator; snprintf truncates anything longer.
  char text[16] = {};
  // When set, each string shown is also appended here, in order; it is null outside
  // recordDragStrings.
  std::vector<std::string>* record = nullptr;
  void changed(scene::Ref* sender) {
    // The sender is cast to ControlSlider without a check; its value times 100 is rounded by %.0f,
    // so 0.456 becomes "46".
    std::snprintf(text, sizeof text, "%.0f", double(static_cast<scene::ControlSlider*>(sender)->value() * 100));
    label->setString(text);
    if (record) record->push_back(text);
  }
};

// The strings a drag across the slider sets, in order: the peer sets the same ones.
std::vector<std::string>& dragStrings() {
  // A function-local static, so a recording made once lasts for the rest of the run and is shared
  // by recordDragStrings and BM_LabelSetString.
  static std::vector<std::string> strings;
  return strings;
}

tools::CCMyControlSlider* dragSlider(scene::Node* parent, ValueLabel& shown) {
  auto* slider = tools::CCMyControlSlider::create("slider.png", "slider.png", "hdt-1.png");
  slider->setPosition(scene::Point{300, 300});
  parent->addChild(slider);
  // Value changes call shown.changed, so shown must outlive every touch sent to the slider.
  slider->addTarget(&shown, &ValueLabel::changed, scene::Control::kEventValueChanged);
  return slider;
}

// One move per point across the slider's box, at its middle.
void dragAcross(scene::GLView& view, const scene::Rect& box, int step) {
  const int id[] = {1};
  // step wraps at the box width, so a growing step sweeps from left to right and starts over: with
  // a width of 100, step 130 lands at minX + 30.
  const float x[] = {box.minX() + float(step % int(box.size.width))};
  // The box's vertical middle, turned into a distance from the top: with origin.y 290 and height
  // 20, y is 768 − 290 − 10 = 468.
  const float y[] = {kHeight - box.origin.y - box.size.height / 2};
  view.handleTouchesMoved(id, x, y);
}

void pressSlider(scene::GLView& view, const scene::Rect& box, bool down) {
  const int id[] = {1};
  // The press lands one point inside the box's left edge, at the same height as the moves.
  const float x[] = {box.minX() + 1}, y[] = {kHeight - box.origin.y - box.size.height / 2};
  if (down) {
    view.handleTouchesBegan(id, x, y);
  } else {
    view.handleTouchesEnded(id, x, y);
  }
}

void recordDragStrings() {
  // Recorded only once, since the library calls a benchmark function more than once and later
  // calls reuse the strings.
  if (!dragStrings().empty()) return;
  Stage stage;
  ValueLabel shown;
  shown.label = scene::Label::create("0", "Arial", 12);
  // Without the font the strings stay empty, and BM_LabelSetString takes that as a reason to skip.
  if (!shown.label) return;
  stage.root->addChild(shown.label);
  tools::CCMyControlSlider* slider = dragSlider(stage.root, shown);
  const scene::Rect box = slider->boundingBox();
  pressSlider(stage.view, box, true);
  // Recording starts after the press and stops before the release, so only the moves' strings are
  // kept, as only moves are timed in BM_SliderDragStep.
  shown.record = &dragStrings();
  // One move per point of width: the same positions the timed drag cycles through, in the same
  // order.
  for (int i = 0; i < int(box.size.width); ++i) dragAcross(stage.view, box, i);
  shown.record = nullptr;
  pressSlider(stage.view, box, false);
}

void BM_SliderDragStep(benchmark::State& state) {
  scene::RenderContext::clearCurrent();
  Stage stage;
  ValueLabel shown;
  shown.label = scene::Label::create("0", "Arial", 12);
  if (!shown.label) return state.SkipWithError("no font");
  stage.root->addChild(shown.label);
  tools::CCMyControlSlider* slider = dragSlider(stage.root, shown);
  const scene::Rect box = slider->boundingBox();
  pressSlider(stage.view, box, true);
  int n = 0;
  // n keeps growing and dragAcross wraps it at the box width, so the drag sweeps the slider again
  // and again.
  for (auto _ : state) dragAcross(stage.view, box, n++);
  pressSlider(stage.view, box, false);
}

void BM_LabelSetString(benchmark::State& state) {
  scene::RenderContext::clearCurrent();
  recordDragStrings();  // on a stage of its own, before this one
  // An empty recording means there was no font, so there are no strings to set.
  if (dragStrings().empty()) return state.SkipWithError("no font");
  Stage stage;
  scene::Label* label = scene::Label::create("0", "Arial", 12);
  if (!label) return state.SkipWithError("no font");
  stage.root->addChild(label);
  const std::vector<std::string>& strings = dragStrings();
  std::size_t n = 0;
  // Cycles through the recorded strings in order, as the timed drag does across the slider.
  for (auto _ : state) label->setString(strings[n++ % strings.size()]);
}

}  // namespace

// The two frame benchmarks report in microseconds; the others use the library's default unit.
BENCHMARK(BM_PanelFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelAsBareSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableScrollStep);
BENCHMARK(BM_MoveBareNodes);
BENCHMARK(BM_TouchThroughWidgets);
BENCHMARK(BM_BareHitTests);
BENCHMARK(BM_SliderDragStep);
// Sets the strings the slider's drag sets, in the same order.
BENCHMARK(BM_LabelSetString);
