// The layer list: orders, ids, deletion neighbours and logged property changes, as one table.
#include <functional>

#include "CanvasFixture.h"

using canvasfix::AllZero;
using canvasfix::Events;
using canvasfix::EventsFrom;
using canvasfix::ReadLayer;

namespace {

// One row of the table: name becomes the test's name and is printed for the case, and check runs
// on the fixture's fresh one-layer canvas.
struct LayerCase {
  const char* name;
  std::function<void(CPaintCanvas&)> check;
};

// Returns the stored fractional order, not the position that Layer_GetOrder gives; callers pass
// only ids that exist.
double OrderOf(CPaintCanvas& c, int id) { return c.Layer_Find(id)->GetOrder(); }

// Ink (alpha above 0) per layer row of an image read back bottom row first.
std::vector<int> InkPerRow(const std::vector<std::uint8_t>& rgba, int w, int h) {
  // Readback rows run bottom-up, so image row r is counted into ink[h - 1 - r] to make index 0 the
  // top; with h = 4, the bottom row r = 0 lands in ink[3].
  std::vector<int> ink(std::size_t(h), 0);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) ink[std::size_t(h - 1 - r)] += rgba[(std::size_t(r) * w + x) * 4 + 3] > 0;
  return ink;
}

// Adds layers until the ids 1..n exist.
void AddUpTo(CPaintCanvas& c, int n) {
  // On a fresh document, adding at the top each time is expected to hand out the ids 2, 3 and so
  // on in turn.
  for (int id = 2; id <= n; ++id) ASSERT_EQ(c.Layer_Add(id - 1, 0), id);
}

const LayerCase kLayerCases[] = {
    {"AddAtBottomTakesNineTenths",
     [](CPaintCanvas& c) { EXPECT_DOUBLE_EQ(OrderOf(c, c.Layer_Add(0, 0)), 0.9); }},
    {"AddPastTheEndTakesLastPlusOne",
     [](CPaintCanvas& c) { EXPECT_DOUBLE_EQ(OrderOf(c, c.Layer_Add(7, 0)), 2.0); }},
    {"AddBetweenTakesTheMean",
     [](CPaintCanvas& c) {
       // Position 1 is past the end of one layer, so this layer takes order 2.0; the next add at
       // position 1 falls between 1.0 and 2.0 and gets their mean, 1.5, and position 1.
       c.Layer_Add(1, 0);
       const int id = c.Layer_Add(1, 0);
       EXPECT_DOUBLE_EQ(OrderOf(c, id), 1.5);
       EXPECT_EQ(c.Layer_GetOrder(id), 1);
     }},
    {"AppendedLayerSortsAboveTheSelectionLayer",
     [](CPaintCanvas& c) {
       // The count of 2 leaves the selection layer out, yet it holds position 1, so the new layer
       // sits at position 2 with order 100000.
       ASSERT_EQ(c.Layer_AddSelection(-1), kSelectionLayerID);
       const int id = c.Layer_Add(2, 0);
       EXPECT_DOUBLE_EQ(OrderOf(c, id), 100000.0);
       EXPECT_EQ(c.Layer_GetIDByOrder(2), id);
       EXPECT_EQ(c.Layer_GetCount(), 2);
     }},
    {"DeletedIdsAreNeverGivenAgain",
     [](CPaintCanvas& c) {
       // Ids 1 to 7 exist; after 7 is deleted, the next id is 8, not 7.
       AddUpTo(c, 7);
       ASSERT_EQ(c.Layer_Delete(7), 0);
       EXPECT_EQ(c.Layer_Add(6, 0), 8);
     }},
    {"DeletingTheOnlyLayerActivatesNothing",
     [](CPaintCanvas& c) {
       ASSERT_EQ(c.Layer_Delete(1), 0);
       EXPECT_EQ(c.Layer_GetCount(), 0);
       EXPECT_EQ(c.Layer_GetActive(), -1);
       EXPECT_EQ(c.GetFirstActiveLayer(), nullptr);
     }},
    {"DeletingTheTopOfThreeActivatesTheOneBelow",
     [](CPaintCanvas& c) {
       // Layer 1 is made active, yet deleting layer 3 is expected to leave layer 2, its neighbour
       // below, active.
       AddUpTo(c, 3);
       c.Layer_SetActive(1);
       ASSERT_EQ(c.Layer_Delete(3), 0);
       EXPECT_TRUE(c.Layer_Find(2)->IsActive());
     }},
    {"DeletingBelowTheSelectionLayerNeverActivatesIt",
     [](CPaintCanvas& c) {
       // The selection layer sits just above layer 2; when layer 2 is deleted it is passed over,
       // and layer 1 becomes the active layer.
       AddUpTo(c, 2);
       c.Layer_AddSelection(-1);
       ASSERT_EQ(c.Layer_Delete(2), 0);
       EXPECT_FALSE(c.Layer_Find(kSelectionLayerID)->IsActive());
       EXPECT_EQ(c.Layer_GetActive(), 1);
       EXPECT_EQ(c.GetActiveLayer(), c.Layer_Find(1));
     }},
    {"VisibleFlagTwoChangesAndLogsNothing",
     [](CPaintCanvas& c) {
       const std::size_t before = Events(c).size();
       // A visible value of 2 is accepted and reads back as 1, and no event is logged for it.
       EXPECT_EQ(c.Layer_SetVisible(1, 2), 0);
       EXPECT_EQ(c.Layer_IsVisible(1), 1);
       EXPECT_EQ(Events(c).size(), before);
     }},
    {"PreviewThenCommitLogsTheAlphaCommittedBefore",
     [](CPaintCanvas& c) {
       const int first = c.GetMaxEventIndex() + 1;
       // A flag of 0 only previews and logs nothing; committing with 1 logs a single event holding
       // the new alpha of 128 and the committed 255 it replaces.
       EXPECT_EQ(c.Layer_SetAlpha(1, 128, 0), 0);
       EXPECT_EQ(c.Layer_SetAlpha(1, 128, 1), 0);
       const auto events = EventsFrom(c, first);
       ASSERT_EQ(events.size(), 1u);
       EXPECT_EQ(events[0].EventClass, kEventLayerSetAlpha);
       EXPECT_EQ(events[0].Para2, 128.0f);
       EXPECT_EQ(events[0].Para3, 255.0f);
       EXPECT_EQ(c.Layer_Find(1)->GetCommittedAlpha(), 128);
     }},
    {"CommittedValueAfterPreviewRestoresTheLiveAlpha",
     [](CPaintCanvas& c) {
       const int first = c.GetMaxEventIndex() + 1;
       // Committing 255, the value already committed, after a preview of 40 fails with -1, but it
       // still puts the live alpha back to 255 and logs nothing.
       c.Layer_SetAlpha(1, 40, 0);
       EXPECT_EQ(c.Layer_SetAlpha(1, 255, 1), -1);
       EXPECT_EQ(c.Layer_GetAlpha(1), 255);
       EXPECT_TRUE(EventsFrom(c, first).empty());
     }},
    {"OrderChangesOutsideTheListAreRefused",
     [](CPaintCanvas& c) {
       // With three layers the valid positions are 0 to 2, so 3 and -1 are refused; moving layer 1
       // to position 2 puts it on top.
       EXPECT_EQ(c.Layer_ChangeOrder(1, 5), -1);
       AddUpTo(c, 3);
       EXPECT_EQ(c.Layer_ChangeOrder(1, 3), -1);
       EXPECT_EQ(c.Layer_ChangeOrder(1, -1), -1);
       EXPECT_EQ(c.Layer_ChangeOrder(2, 1), 0);
       EXPECT_EQ(c.Layer_ChangeOrder(1, 2), 0);
       EXPECT_EQ(c.Layer_GetIDByOrder(2), 1);
     }},
    {"CopyReadsBackByteEqualAboveItsSource",
     [](CPaintCanvas& c) {
       constexpr LayerRect kArea{-64, -64, 256, 192};
       std::vector<std::uint8_t> pattern(std::size_t(100) * 70 * 4);
       // The alpha bytes are 255 and the other bytes are i * 13 cut to 8 bits; imported at (-30,
       // 5) and then offset by (7, -3), the block spans x -23 to 77 and y 2 to 72, inside kArea.
       for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = std::uint8_t(i % 4 == 3 ? 255 : i * 13);
       ASSERT_EQ(c.LayerPaint_ImportImageData(1, pattern.data(), 100, 70, -30, 5), 0);
       c.Layer_SetOffset(1, 7, -3);
       c.SetRecordMode(1);
       const int first = c.GetMaxEventIndex() + 1, stroke = c.GetStrokeID();
       // The copy is expected at position 1, just above its source, as an active paint layer with
       // the same offset; one event logs source 1 and copy 2 and takes one stroke id.
       ASSERT_EQ(c.Layer_Copy(1), 0);
       EXPECT_EQ(c.Layer_GetIDByOrder(1), 2);
       EXPECT_EQ(c.Layer_GetType(2), kLayerTypePaint);
       EXPECT_EQ(c.Layer_GetActive(), 2);
       int x = 0, y = 0;
       c.Layer_GetOffset(2, &x, &y);
       EXPECT_EQ(std::make_pair(x, y), std::make_pair(7, -3));
       EXPECT_EQ(ReadLayer(c, 2, kArea), ReadLayer(c, 1, kArea));
       const auto events = EventsFrom(c, first);
       ASSERT_EQ(events.size(), 1u);
       EXPECT_EQ(events[0].EventClass, kEventLayerCopy);
       EXPECT_EQ(events[0].Para1, 1.0f);
       EXPECT_EQ(events[0].Para2, 2.0f);
       EXPECT_EQ(c.GetStrokeID(), stroke + 1);
     }},
    {"ConvertedTextReadsUpright",
     [](CPaintCanvas& c) {
       const int text = c.Layer_Add(1, kLayerTypeText);
       ASSERT_EQ(c.Text_SetText(text, "T"), 0);
       // The bounds are taken before conversion and used as the readback area for the new paint
       // layer.
       const LayerRect bounds = c.Layer_Find(text)->GetBoundRect();
       c.SetRecordMode(1);
       ASSERT_EQ(c.Layer_ConvertType(text, kLayerTypePaint), 0);
       // The converted paint layer is looked up one position above the text layer's own position.
       const int paint = c.Layer_GetIDByOrder(c.Layer_GetOrder(text) + 1);
       ASSERT_EQ(c.Layer_GetType(paint), kLayerTypePaint);
       const auto pixels = ReadLayer(c, paint, bounds);
       ASSERT_FALSE(AllZero(pixels));
       // A T: its bar, at the top of the ink, is wider than the foot of its stem.
       const std::vector<int> ink = InkPerRow(pixels, bounds.w, bounds.h);
       int top = 0, bottom = bounds.h - 1;
       while (ink[std::size_t(top)] == 0) ++top;
       while (ink[std::size_t(bottom)] == 0) --bottom;
       // The ink must span more than 20 rows; a T drawn upside down would put its wide bar at the
       // bottom and fail the three-to-one check.
       ASSERT_GT(bottom - top, 20);
       EXPECT_GT(ink[std::size_t(top + 2)], 3 * ink[std::size_t(bottom - 2)]);
     }},
    {"SetCellsColorFillsSixCellsAndLogsNothing",
     [](CPaintCanvas& c) {
       const std::size_t events = Events(c).size();
       // Cells are 64 wide, so the six expected cells are cx -1 to 0 by cy 0 to 2; each is sampled
       // at (64·cx + 31, 64·cy + 40), and cells (1, 0) and (-1, -1) stay empty.
       ASSERT_EQ(c.SetCellsColor(1, -1, 0, 0x11223344u, 2, 3), 0);
       const auto cells = ReadLayer(c, 1, {-128, -64, 256, 320});
       // Rows bottom-up: layer row y is image row 383 - y - 64 for the rectangle from y = -64.
       auto at = [&](int x, int y) { return &cells[(std::size_t(255 - y) * 256 + std::size_t(x + 128)) * 4]; };
       for (int cy = 0; cy < 3; ++cy)
         for (int cx = -1; cx < 1; ++cx) {
           const std::uint8_t* p = at(64 * cx + 31, 64 * cy + 40);
           EXPECT_EQ(std::vector<std::uint8_t>(p, p + 4), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44}))
               << cx << "," << cy;
         }
       EXPECT_EQ(at(64 + 5, 10)[3], 0);   // cell (1, 0)
       EXPECT_EQ(at(-5, -10)[3], 0);      // cell (-1, -1)
       EXPECT_EQ(Events(c).size(), events);
       // Queued writes are drained first, so an empty result means the fill stored no cells rather
       // than that the writes were still pending.
       c.GetDatabase()->WaitQueuesEmpty();
       CellVersionMap stored;
       c.GetDatabase()->GetNewestCells(1 << 30, stored, 1);
       EXPECT_TRUE(stored.empty());
     }},
    {"TypesOtherThanPaintTextAndImageAreRefused",
     [](CPaintCanvas& c) {
       // Both type values are refused, and the active layer stays 1.
       EXPECT_EQ(c.Layer_Add(0, 3), -1);
       EXPECT_EQ(c.Layer_Add(0, 7), -1);
       EXPECT_EQ(c.Layer_GetActive(), 1);
     }},
};

// gtest prints a parameter through this, so a failing case shows its name rather than the raw
// bytes of the struct.
void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class CanvasLayers : public CanvasTest, public testing::WithParamInterface<LayerCase> {};

// Each case gets its own fixture, and so its own fresh document file.
TEST_P(CanvasLayers, Case) { GetParam().check(*canvas); }

INSTANTIATE_TEST_SUITE_P(Table, CanvasLayers, testing::ValuesIn(kLayerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
