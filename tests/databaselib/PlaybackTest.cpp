// The playback canvas replaying documents made through the canvas, and crafted ones.
#include <cmath>
#include <cstring>
#include <opencv2/imgcodecs.hpp>

#include "BrushPackageFile.h"
#include "CanvasFixture.h"
#include "DisplayTexture.h"
#include "PlayBackPaintCanvas.h"
#include "PlaybackEventReader.h"

namespace {

// One brush whose random-driven settings are all 0, so replays repeat pixels.
constexpr char kFlatBrush[] = "opaque 1\nopaque_multiply 1\nhardness 0.9\n"
                              "dabs_per_actual_radius 2\nradius_logarithmic 1.4\n";

// A blue PNG; its path.
std::string WritePicture(const test::TempDir& dir) {
  const std::string path = dir / "paper.png";
  // OpenCV stores channels as BGRA, so Scalar(255, 0, 0, 255) is opaque blue; the image is 40 wide
  // and 20 high.
  EXPECT_TRUE(cv::imwrite(path, cv::Mat(20, 40, CV_8UC4, cv::Scalar(255, 0, 0, 255))));
  return path;
}

// What the tests compare for each layer: id, visibility, alpha, filter-chain text and the pixels
// of the painted area.
struct LayerState {
  int id, visible, alpha;
  std::string filters;
  std::vector<std::uint8_t> pixels;
  // The defaulted == compares every member, so one EXPECT_EQ on two vectors checks all of them.
  bool operator==(const LayerState&) const = default;
};

struct Paper {
  std::string name;
  float ratio;
  bool operator==(const Paper&) const = default;
};

Paper PaperOf(const CPaintCanvas& canvas) {
  return {canvas.GetBackground(), canvas.GetBackgroundRatio()};
}

// The 256 × 256 area at (-128, -128), the view OpenSource and OpenPlayback use.
constexpr LayerRect kPainted{-128, -128, 256, 256};

std::vector<LayerState> Layers(CPaintCanvas& canvas) {
  std::vector<LayerState> out;
  // Layers are listed in display order, so a reorder changes the vector as well as the layers.
  for (int i = 0; i < canvas.Layer_GetCount(); ++i) {
    const int id = canvas.Layer_GetIDByOrder(i);
    out.push_back({id, canvas.Layer_IsVisible(id), canvas.Layer_GetAlpha(id),
                   canvas.Layer_GetFilterChain(id), canvasfix::ReadLayer(canvas, id, kPainted)});
  }
  return out;
}

class PlaybackTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok()) << window.error();
    const std::string package = test::WriteBrushPackage(dir / "brushes.dat", "flat.bru", kFlatBrush);
    // CR_Init returns 1 when it can load the package just written, which holds flat.bru.
    ASSERT_EQ(CR_Init(package.c_str()), 1);
  }
  void TearDown() override { CR_Uninit(); }

  std::unique_ptr<CPaintCanvas> OpenSource() {
    return std::make_unique<CPaintCanvas>(source, -128, -128, 256, 256, nullptr, 256, 256);
  }
  std::unique_ptr<CPlayBackPaintCanvas> OpenPlayback() {
    // The playback canvas replays source's event log into scratch, which tests then reopen as an
    // ordinary document.
    return std::make_unique<CPlayBackPaintCanvas>(scratch, source, -128, -128, 256, 256, nullptr);
  }
  static void Line(CPaintCanvas& canvas, CR_HBRUSH brush, int x, int y, int n) {
    canvas.BeginOneStroke();
    for (int i = 0; i < n; ++i)
      canvas.StrokeTo(brush, 0x3060ffu, x + 3 * i, y, 1.0f, 0.01f, nullptr);
    canvas.EndOneStroke();
  }

  // Two strokes on layer 1; a picture for paper at a new ratio; a second layer painted, filtered,
  // hidden, moved down, alpha 128; layer 1 cleared; one more stroke. The layers as the source
  // shows them, and its paper.
  std::vector<LayerState> MakeSource(Paper* paper = nullptr) {
    auto canvas = OpenSource();
    CR_HBRUSH brush = canvas->Brush_CreateFromPackage("flat.bru");
    EXPECT_NE(brush, nullptr);
    Line(*canvas, brush, -40, -20, 20);
    Line(*canvas, brush, -10, 30, 15);
    EXPECT_EQ(canvas->SetBackground(WritePicture(dir), false, true, 1), 0);
    canvas->SetBackgroundRatio(0.5f, 0);
    // The ratio is set twice; 0.75 is the last value, and the replay test expects it.
    canvas->SetBackgroundRatio(0.75f, 1);
    const int second = canvas->Layer_Add(1, kLayerTypePaint);
    canvas->Layer_SetActive(second);
    Line(*canvas, brush, 0, 0, 25);
    // Two filters added, one set and the other removed again.
    EXPECT_EQ(canvas->Layer_AddFilter(second, "Brightness"), 0);
    EXPECT_EQ(canvas->Layer_AddFilter(second, "Negative"), 0);
    EXPECT_EQ(canvas->Layer_SetFilterParam(second, 0, 1, UniFloat(0.4f), 1), 0);
    // Removing filter index 1 drops Negative, leaving Brightness with its parameter set.
    EXPECT_EQ(canvas->Layer_RemoveFilter(second, 1), 0);
    canvas->Layer_SetVisible(second, 0);
    // Order 0 puts the second layer first in Layers, which is why the replay test expects filters
    // on expected[0].
    canvas->Layer_ChangeOrder(second, 0);
    canvas->Layer_SetAlpha(second, 128, 1);
    canvas->Layer_SetActive(1);
    canvas->Layer_Clear(1);
    Line(*canvas, brush, 20, 60, 10);
    canvas->Brush_Destroy(brush);
    // Layers are read only once the display has finished refreshing, so the pixels come from a
    // complete load.
    canvasfix::RefreshUntilDone(*canvas);
    if (paper) *paper = PaperOf(*canvas);
    return Layers(*canvas);
  }

  test::TempDir dir;
  test::EglWindow window{64, 64};
  std::string source = (dir / "source.skdb").string();
  std::string scratch = (dir / "scratch.skdb").string();
};

// Layers without the selection layer, which only the replaying canvas has.
std::vector<LayerState> PaintLayers(CPaintCanvas& canvas) {
  std::vector<LayerState> out;
  for (LayerState& layer : Layers(canvas))
    if (layer.id != kSelectionLayerID) out.push_back(std::move(layer));
  return out;
}

struct PlayState {
  int x = 0, y = 0, w = 0, h = 0;
  // Play_GetState fills a brush name of up to 511 characters plus its terminator, and five brush
  // values.
  char brush[512] = {};
  float values[5] = {};
};

PlayState State(CPlayBackPaintCanvas& playback) {
  PlayState s;
  playback.Play_GetState(nullptr, &s.x, &s.y, &s.w, &s.h, s.brush, s.values);
  return s;
}

// Writes a crafted event log, one event a call, and cells under stroke ids.
class LogWriter {
 public:
  // Events are numbered from 1 in the order Add is called.
  explicit LogWriter(const std::string& path) : m_db(path) { EXPECT_TRUE(m_db.IsOpen()); }
  // Waiting for the queues means everything added is in the file once the writer goes out of
  // scope.
  ~LogWriter() { m_db.WaitQueuesEmpty(); }
  void Add(int eventClass, std::initializer_list<float> paras, std::string name = {},
           int strokeID = 1) {
    m_db.AddEvent(MakeEvent(++m_index, eventClass, strokeID, paras, std::move(name)));
  }
  void Cell(int strokeID, int cx, int cy) {
    // Every cell byte is 0xff, stored on layer 1.
    std::vector<std::uint8_t> pixels(kCellBytes, 0xff);
    m_db.AddCellToQueue(pixels.data(), cx, cy, strokeID, 1);
  }

 private:
  CDatabase m_db;
  int m_index = 0;
};

}  // namespace

// Read ahead over more than one block, across a gap, and back to the start.
TEST(PlaybackEventReader, GivesEveryEventInOrder) {
  test::TempDir dir;
  const std::string path = dir / "log.skdb";
  std::vector<int> written;
  // Indices 250 to 260 are left out, so the log has 589 events with a gap in the middle.
  for (int i = 1; i <= 600; ++i)
    if (i < 250 || i > 260) written.push_back(i);
  {
    CDatabase db(path);
    // Para3 carries the event's own index, so each event read back can be checked against itself.
    for (int i : written) db.AddEvent(MakeEvent(i, kEventStrokeTo, 1, {0, 0, float(i)}));
  }
  CDatabase db(path);
  CPlaybackEventReader reader(db);
  std::vector<int> read;
  // NextAfter(i) gives the first event with an index above i, or null past the end.
  for (const myeventinfo* e = reader.NextAfter(0); e; e = reader.NextAfter(e->EventIndex)) {
    EXPECT_EQ(e->Para3, float(e->EventIndex));
    read.push_back(e->EventIndex);
  }
  EXPECT_EQ(read, written);
  EXPECT_EQ(reader.NextAfter(600), nullptr);
  ASSERT_NE(reader.NextAfter(0), nullptr);
  EXPECT_EQ(reader.NextAfter(0)->EventIndex, 1);
  // Both 249 and 255 skip over the gap to 261.
  EXPECT_EQ(reader.NextAfter(249)->EventIndex, 261);
  EXPECT_EQ(reader.NextAfter(255)->EventIndex, 261);
  EXPECT_EQ(reader.NextAfter(599)->EventIndex, 600);
  EXPECT_EQ(reader.NextAfter(3)->EventIndex, 4);
  // Back again inside the block just read, as a reset after a few steps does.
  EXPECT_EQ(reader.NextAfter(40)->EventIndex, 41);
  EXPECT_EQ(reader.NextAfter(5)->EventIndex, 6);
}

TEST_F(PlaybackTest, PlaybackReplayLeavesTheSameLayersInBothModes) {
  Paper paper;
  const std::vector<LayerState> expected = MakeSource(&paper);
  ASSERT_EQ(expected.size(), 2u);
  ASSERT_EQ(paper.ratio, 0.75f);
  ASSERT_NE(expected[0].filters, "");
  // Mode 1 replays one event per step and mode 0 a whole stroke per step; both must end the same.
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    // scratch is removed so each mode starts from an empty file.
    std::filesystem::remove(scratch);
    {
      auto playback = OpenPlayback();
      ASSERT_TRUE(playback->IsOpen());
      int steps = 0;
      while (playback->Play_Step(mode) != -1 && steps < 10000) ++steps;
      State(*playback);
      canvasfix::RefreshUntilDone(playback->Canvas());
      EXPECT_EQ(PaintLayers(playback->Canvas()), expected);
      EXPECT_EQ(PaperOf(playback->Canvas()), paper);
    }
    // An ordinary canvas opened on scratch must show the same layers and paper, so the replay
    // wrote them to the file.
    auto reopened = std::make_unique<CPaintCanvas>(scratch, -128, -128, 256, 256, nullptr, 256, 256);
    canvasfix::RefreshUntilDone(*reopened);
    EXPECT_EQ(PaintLayers(*reopened), expected);
    EXPECT_EQ(PaperOf(*reopened), paper);
  }
}

std::vector<std::uint8_t> ActivePixels(CPaintCanvas& canvas) {
  CDisplayTexture& texture = *canvas.GetActiveTexture();
  std::vector<std::uint8_t> pixels(std::size_t(texture.GetWidth()) * texture.GetHeight() * 4);
  EXPECT_EQ(texture.ReadPixels(pixels.data(), nullptr), 0);
  return pixels;
}

// Whole strokes in view on a done display are drawn without reloading it: the picture must be
// the one a reload gives.
TEST_F(PlaybackTest, PlaybackWholeStrokesShowWhatAReloadShows) {
  {
    auto canvas = OpenSource();
    CR_HBRUSH brush = canvas->Brush_CreateFromPackage("flat.bru");
    Line(*canvas, brush, -40, -20, 20);
    Line(*canvas, brush, -50, -10, 30);
    canvas->Brush_Destroy(brush);
  }
  auto playback = OpenPlayback();
  CPaintCanvas& canvas = playback->Canvas();
  canvasfix::RefreshUntilDone(canvas);
  while (playback->Play_Step(0) != -1) EXPECT_EQ(canvas.GetDisplayState(), kDisplayDone);
  EXPECT_EQ(canvas.GetViewRect().x, -128);
  const std::vector<std::uint8_t> shown = ActivePixels(canvas);
  EXPECT_NE(shown, std::vector<std::uint8_t>(shown.size(), 0));
  // Forcing a reload gives the picture the strokes should match.
  canvas.RefreshLayers(false);
  canvasfix::RefreshUntilDone(canvas);
  EXPECT_EQ(ActivePixels(canvas), shown);
}

TEST_F(PlaybackTest, PlaybackPositionsFollowTheLog) {
  {
    auto canvas = OpenSource();  // event 1 adds layer 1
    CR_HBRUSH brush = canvas->Brush_CreateFromPackage("flat.bru");  // 2
    Line(*canvas, brush, 0, 0, 3);  // 3 begin, 4-6 points, 7 end
    Line(*canvas, brush, 0, 20, 2);  // 8 begin, 9-10 points, 11 end
    // After the undo, the next stroke drops the undone events, leaving a gap in the indices.
    canvas->UndoStroke();
    Line(*canvas, brush, 0, 40, 2);  // the redo tail cut: a gap in the indices
    canvas->Brush_Destroy(brush);
  }
  CDatabase db(source);
  std::vector<int> indices;
  // Only indices with a class above 0 exist in the log; this is the list replay positions are
  // checked against.
  for (int i = 1; i <= db.GetMaxEventIndex(); ++i)
    if (db.GetEventClass(i) > 0) indices.push_back(i);

  auto playback = OpenPlayback();
  // Opening already plays event 1, the layer add, so playback starts at position 1.
  EXPECT_EQ(playback->Play_GetPosition(), 1);
  EXPECT_EQ(playback->Play_Step(1), 2);
  EXPECT_EQ(playback->Canvas().Layer_GetCount(), 1);  // layer 1 once
  EXPECT_NE(playback->Canvas().Layer_Find(kSelectionLayerID), nullptr);

  // Whole strokes: the begin, then the points at once, then the end.
  EXPECT_EQ(playback->Play_Step(0), 3);
  // From the begin at 3, one whole-stroke step jumps to the last point, 6.
  EXPECT_EQ(playback->Play_Step(0), 6);
  EXPECT_EQ(playback->Play_Step(0), 7);

  std::vector<int> seen = {1, 2, 3, 6, 7};
  int position;
  while ((position = playback->Play_Step(1)) != -1) seen.push_back(position);
  // Each position reached is an existing event, so the gap left by the undo is skipped.
  for (int index : seen) EXPECT_NE(db.GetEventClass(index), 0) << index;
  EXPECT_EQ(seen.back(), indices.back());

  const auto before = PaintLayers(playback->Canvas());
  // At the end both modes return -1 and leave the layers unchanged.
  EXPECT_EQ(playback->Play_Step(1), -1);
  EXPECT_EQ(playback->Play_Step(0), -1);
  EXPECT_EQ(playback->Play_GetPosition(), indices.back());
  EXPECT_EQ(PaintLayers(playback->Canvas()), before);

  // Seeking back to 3 rebuilds the canvas from the start: only layer 1, and no selection layer
  // yet.
  EXPECT_EQ(playback->Play_Seek(3), 3);
  EXPECT_EQ(playback->Canvas().Layer_Find(kSelectionLayerID), nullptr);
  EXPECT_EQ(playback->Canvas().Layer_GetCount(), 1);
  EXPECT_NE(playback->Canvas().Layer_Find(1), nullptr);
}

TEST_F(PlaybackTest, PlaybackRobustOnACraftedSource) {
  {
    LogWriter log(source);
    auto add = [&](int eventClass, std::initializer_list<float> paras, std::string name = {}) {
      log.Add(eventClass, paras, std::move(name));
    };
    // Besides ordinary events, the log holds brush parameters with indices -1 and 7, a brush that
    // does not exist, a plugin event with no plugin registered, an import on missing layer 77 and
    // a 600-character brush name.
    add(kEventLayerAdd, {1, 0, 0});
    add(kEventSetBrushParam, {2, 0.5f});
    add(kEventCreateBrush, {}, "flat.bru");
    add(kEventSetBrushParam, {-1, 0.5f});
    add(kEventSetBrushParam, {7, 0.5f});
    add(kEventSetBrushParam, {3, 0.25f});
    add(kEventCreateBrush, {}, "missing.bru");
    add(kEventBeginOneStroke, {});
    add(kEventStrokeTo, {0, 255, 10, 10, 1, 0.01f});
    add(kEventEndOneStroke, {});
    add(kEventPlugin, {0, 4242});
    add(kEventLayerImportImage, {77});
    add(kEventCreateBrush, {}, std::string(600, 'b'));
  }
  auto playback = OpenPlayback();
  int last = playback->Play_GetPosition();
  int position;
  while ((position = playback->Play_Step(1)) != -1) {
    // Positions must rise at every step, so no bad event stalls or repeats the replay.
    EXPECT_GT(position, last);
    last = position;
    if (position == 6) {
      const PlayState state = State(*playback);
      EXPECT_STREQ(state.brush, "flat.bru");
      // Only index 3 is set, at event 6; index 2 was set at event 2, before the brush was created
      // at event 3, and events 4 and 5 use indices out of range, so the rest show -5.
      const float expected[5] = {-5.0f, -5.0f, -5.0f, 0.25f, -5.0f};
      for (int i = 0; i < 5; ++i) EXPECT_EQ(state.values[i], expected[i]) << i;
    }
  }
  // The replay reaches all 13 events.
  EXPECT_EQ(last, 13);
  const PlayState state = State(*playback);
  // The 600-character name is cut to 511 characters, which fits the 512-byte buffer with its
  // terminator.
  EXPECT_EQ(std::string(state.brush), std::string(511, 'b'));
}

// Paper from the older background event, then names and ratios the background refuses.
TEST_F(PlaybackTest, PlaybackReplayBackgroundOfACraftedSource) {
  const std::string picture = WritePicture(dir);
  {
    LogWriter log(source);
    log.Add(kEventLayerAdd, {1, 0, 0});
    log.Add(kEventBackgroundOlder, {0, 0, 1}, picture);
    log.Add(kEventSetBackground, {0, 1, 0}, "../paper.png");  // not a bundle name
    log.Add(kEventSetBackground, {0, 0, 0}, (dir / "missing.png").string());
    log.Add(kEventSetBackgroundRatio, {0, std::nanf("")});
    log.Add(kEventSetBackgroundRatio, {0, -1});
    log.Add(kEventSetBackgroundRatio, {0, 2});
    log.Add(kEventLayerSetFilters, {77}, "FiltersCount=0 ");  // no such layer
  }
  // The paper expected is the older event's picture at ratio 2: the bad name and the missing file
  // are ignored, and the NaN and -1 ratios are refused.
  const Paper expected{picture, 2.0f};
  {
    auto playback = OpenPlayback();
    while (playback->Play_Step(1) != -1) {
    }
    EXPECT_EQ(PaperOf(playback->Canvas()), expected);
    EXPECT_TRUE(playback->Canvas().GetBackgroundTexture()->IsTiled());
    // Filters addressed to missing layer 77 leave layer 1's chain empty.
    EXPECT_EQ(playback->Canvas().Layer_GetFilterChain(1), "");
  }
  auto reopened = std::make_unique<CPaintCanvas>(scratch, -128, -128, 256, 256, nullptr, 256, 256);
  // The replayed paper is in the scratch file as well.
  EXPECT_EQ(PaperOf(*reopened), expected);
}

TEST_F(PlaybackTest, PlaybackRegistryGivesTheDocumentCanvasBack) {
  MakeSource();
  auto document = std::make_unique<CPaintCanvas>((dir / "doc.skdb").string(), -128, -128, 256,
                                                 256, nullptr, 256, 256);
  CR_HBRUSH brush = document->Brush_CreateFromPackage("flat.bru");
  Line(*document, brush, -30, 0, 20);
  canvasfix::RefreshUntilDone(*document);
  // The document's layers and layer-1 thumbnail are taken before a playback canvas runs beside it.
  const auto before = Layers(*document);
  std::vector<std::uint8_t> thumbBefore(256 * 256 * 4), thumbAfter(256 * 256 * 4);
  document->Layer_GetThumbnail(1, thumbBefore.data());
  {
    auto playback = OpenPlayback();
    for (int i = 0; i < 20; ++i) playback->Play_Step(1);
  }
  // The document is reloaded after the playback canvas is gone; its layers and thumbnail must be
  // unchanged.
  document->RefreshLayers(false);
  canvasfix::RefreshUntilDone(*document);
  EXPECT_EQ(document->GetDisplayState(), kDisplayDone);
  EXPECT_EQ(Layers(*document), before);
  document->Layer_GetThumbnail(1, thumbAfter.data());
  EXPECT_EQ(thumbAfter, thumbBefore);
  document->Brush_Destroy(brush);
}

TEST_F(PlaybackTest, PlaybackViewFollowsStoredStrokes) {
  struct Case {
    int minX, maxX, minY, maxY;
    // moved is Play_ShowStroke's expected result; x and y are the view's expected corner
    // afterwards.
    int moved, x, y;
  } cases[] = {
      {10, 30, 0, 0, 1, 768, -128},       // wide: centred
      {-31, -14, 0, 0, 1, -1920, -128},  // wide, negative: the halving truncates toward zero
      {-5, -4, 0, 0, 1, -320, -128},      // narrow, left of the view
      {3, 4, 0, 0, 1, 64, -128},          // narrow, right of the view: x = maxX * 64 - w + 64
      {0, 0, -1, 0, 0, -128, -128},       // inside: no change
  };
  {
    LogWriter log(source);
    log.Add(kEventLayerAdd, {1, 0, 0});
    int stroke = 0;
    for (const Case& c : cases) {
      ++stroke;
      // Stroke n stores two cells, at its case's smallest and largest corners, so its extent is
      // exactly those bounds.
      log.Cell(stroke, c.minX, c.minY);
      log.Cell(stroke, c.maxX, c.maxY);
    }
  }
  int stroke = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(++stroke);
    // A new playback canvas per case makes each view change start from (-128, -128).
    auto playback = OpenPlayback();
    EXPECT_EQ(playback->Play_ShowStroke(stroke), c.moved);
    int x, y, w, h;
    playback->GetViewRect(&x, &y, &w, &h);
    // For the wide negative case, (-31 + -14) / 2 is -22, not -23, because integer division
    // truncates; the narrow left case puts the view's left edge at -5 × 64 = -320.
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(w, 256);
    // The move is the canvas's own view change: the display waits for a refresh of the new view.
    EXPECT_EQ(playback->Canvas().GetViewRect().x, c.x);
    if (c.moved) {
      EXPECT_EQ(playback->Canvas().GetDisplayState(), 6);
    }
  }

  auto playback = OpenPlayback();
  // Stroke 0 has no stored cells, so the view stays where it is.
  EXPECT_EQ(playback->Play_ShowStroke(0), 0);
  DirtyCellMap cells;
  cells[STROKE_POS{0, -2 + 2, 0}] = nullptr;  // two cells inside the left edge
  // A dirty cell near the left edge moves the view, and the call returns 1.
  EXPECT_EQ(playback->Play_FollowCells(cells), 1);
  int x, y, w, h;
  playback->GetViewRect(&x, &y, &w, &h);
  EXPECT_EQ(x, (0 - 4) * 64);
}

namespace {
// Events handed to the fake plugin; FakeCreate returns this vector's address as the plugin's
// instance.
std::vector<myeventinfo> g_played;
int FakePlay(void*, myeventinfo* event) {
  g_played.push_back(*event);
  return 0;
}
void* FakeCreate(void*, void*) { return &g_played; }
// 4242 matches the Para2 of the plugin event the source logs.
int FakeID(void*) { return 4242; }
}  // namespace

TEST_F(PlaybackTest, PlaybackStateMidStrokeAndPluginEvents) {
  {
    auto canvas = OpenSource();
    CR_HBRUSH brush = canvas->Brush_CreateFromPackage("flat.bru");
    canvas->Brush_SetParam(brush, 2, 0.5f);
    Line(*canvas, brush, 0, 0, 4);
    canvas->Brush_Destroy(brush);
    myeventinfo plugin;
    plugin.EventClass = kEventPlugin;
    plugin.Para1 = 3.5f;
    plugin.Para2 = 4242;
    plugin.Para3 = 9.25f;
    canvas->AddPluginEvent(&plugin);
  }
  auto playback = OpenPlayback();
  SK_PLUGIN_MODULE module;
  module.pfnCreate = FakeCreate;
  module.pfnGetPluginID = FakeID;
  module.pfnPlay = FakePlay;
  // The fake plugin is registered after the canvas has opened, so only events played from here on
  // reach it.
  ASSERT_GE(playback->Canvas().Plugin_Register(module, nullptr, nullptr), 0);
  g_played.clear();

  CDatabase source_db(source);
  // Stepping stops on the first stroke point, leaving playback in the middle of a stroke.
  while (source_db.GetEventClass(playback->Play_GetPosition()) != kEventStrokeTo)
    ASSERT_NE(playback->Play_Step(1), -1);
  const PlayState state = State(*playback);
  EXPECT_EQ(state.x, -128);
  EXPECT_EQ(state.h, 256);
  EXPECT_STREQ(state.brush, "flat.bru");
  // Only index 2 was set, to 0.5, before the stroke; the other values show -5.
  const float expected[5] = {-5.0f, -5.0f, 0.5f, -5.0f, -5.0f};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(state.values[i], expected[i]) << i;
  CDatabase* scratch_db = playback->Canvas().GetDatabase();
  scratch_db->WaitQueuesEmpty();
  // Although playback stands inside a stroke, the scratch file's newest event already ends one.
  EXPECT_EQ(scratch_db->GetEventClass(scratch_db->GetMaxEventIndex()), kEventEndOneStroke);

  while (playback->Play_Step(1) != -1) {
  }
  // Exactly one event reached the fake plugin, with its parameters kept.
  ASSERT_EQ(g_played.size(), 1u);
  EXPECT_EQ(g_played[0].Para1, 3.5f);
  EXPECT_EQ(g_played[0].Para3, 9.25f);
}

namespace {
// exchange returns the old value, so only the first call with layer 1 sleeps.
std::atomic<bool> g_held{false};
// Holds the first loader of layer 1 for a second, well past the lowered bound.
void HoldLayerOneOnce(int id) {
  if (id == 1 && !g_held.exchange(true)) std::this_thread::sleep_for(std::chrono::seconds(1));
}
}  // namespace

TEST_F(PlaybackTest, PlaybackWaitGivesUpOnAHeldLoader) {
  int second = 0;
  {
    auto canvas = OpenSource();
    second = canvas->Layer_Add(1, kLayerTypePaint);
    canvas->Layer_SetVisible(second, 0);
    canvas->Layer_SetVisible(second, 1);
  }
  CDatabase source_db(source);
  const int newest = source_db.GetMaxEventIndex();
  // The log ends with the layer add, a hide and a show; newest − 1 is the hide.
  ASSERT_EQ(source_db.GetEventClass(newest - 1), kEventLayerSetVisible);

  auto playback = OpenPlayback();
  while (playback->Play_GetPosition() < newest - 2) ASSERT_NE(playback->Play_Step(1), -1);

  CPaintLayer::s_loaderTestHook = HoldLayerOneOnce;
  const double limit = CPlayBackPaintCanvas::s_fWaitLimitSeconds;
  // With the limit lowered to 0.2 seconds, the one-second hold must exceed it; the old limit is
  // restored further down.
  CPlayBackPaintCanvas::s_fWaitLimitSeconds = 0.2;
  testing::internal::CaptureStderr();
  EXPECT_EQ(playback->Play_Step(1), newest - 1);
  const std::string printed = testing::internal::GetCapturedStderr();
  // The timeout prints exactly this line, and the step still returns the hide's index.
  EXPECT_EQ(printed, "playback: display refresh timed out\n");
  EXPECT_TRUE(g_held.load());
  EXPECT_EQ(playback->Play_Step(1), newest);
  CPlayBackPaintCanvas::s_fWaitLimitSeconds = limit;
  CPaintLayer::s_loaderTestHook = nullptr;
  // After both visibility events the second layer is shown again.
  EXPECT_EQ(playback->Canvas().Layer_IsVisible(second), 1);
}

TEST_F(PlaybackTest, PlaybackResetMakesLayerOneWhenTheLogStartsWithABrush) {
  {
    LogWriter log(source);
    log.Add(kEventCreateBrush, {}, "flat.bru");
    // The layer add comes second, for layer 5 under stroke 2.
    log.Add(kEventLayerAdd, {5, 0, 0}, {}, 2);
  }
  auto playback = OpenPlayback();
  // The log starts with a brush event, not a layer add, so opening plays nothing and the position
  // is 0.
  EXPECT_EQ(playback->Play_GetPosition(), 0);
  EXPECT_EQ(playback->Play_Step(0), 1);
  EXPECT_EQ(playback->Play_Step(0), 2);
  ASSERT_EQ(playback->Canvas().SetBackground(WritePicture(dir), false, false, 1), 0);
  // The background set just before is part of what the reset must undo.
  EXPECT_EQ(playback->Play_Reset(), 0);
  CPaintCanvas& canvas = playback->Canvas();
  EXPECT_EQ(canvas.GetBackground(), "null");
  EXPECT_EQ(canvas.Layer_GetCount(), 1);
  // The reset makes layer 1 instead of the log's layer 5, adds the selection layer and keeps
  // flat.bru as the brush.
  EXPECT_EQ(canvas.Layer_GetIDByOrder(0), 1);
  EXPECT_NE(canvas.Layer_Find(kSelectionLayerID), nullptr);
  EXPECT_EQ(State(*playback).brush, std::string("flat.bru"));
}
