// The layer list: orders, ids, deletion neighbours and logged property changes, as one table.
#include <functional>

#include "CanvasFixture.h"

using canvasfix::Events;
using canvasfix::EventsFrom;

namespace {

struct LayerCase {
  const char* name;
  std::function<void(CPaintCanvas&)> check;
};

double OrderOf(CPaintCanvas& c, int id) { return c.Layer_Find(id)->GetOrder(); }

// Adds layers until the ids 1..n exist.
void AddUpTo(CPaintCanvas& c, int n) {
  for (int id = 2; id <= n; ++id) ASSERT_EQ(c.Layer_Add(id - 1, 0), id);
}

const LayerCase kLayerCases[] = {
    {"AddAtBottomTakesNineTenths",
     [](CPaintCanvas& c) { EXPECT_DOUBLE_EQ(OrderOf(c, c.Layer_Add(0, 0)), 0.9); }},
    {"AddPastTheEndTakesLastPlusOne",
     [](CPaintCanvas& c) { EXPECT_DOUBLE_EQ(OrderOf(c, c.Layer_Add(7, 0)), 2.0); }},
    {"AddBetweenTakesTheMean",
     [](CPaintCanvas& c) {
       c.Layer_Add(1, 0);
       const int id = c.Layer_Add(1, 0);
       EXPECT_DOUBLE_EQ(OrderOf(c, id), 1.5);
       EXPECT_EQ(c.Layer_GetOrder(id), 1);
     }},
    {"AppendedLayerSortsAboveTheSelectionLayer",
     [](CPaintCanvas& c) {
       ASSERT_EQ(c.Layer_AddSelection(-1), kSelectionLayerID);
       const int id = c.Layer_Add(2, 0);
       EXPECT_DOUBLE_EQ(OrderOf(c, id), 100000.0);
       EXPECT_EQ(c.Layer_GetIDByOrder(2), id);
       EXPECT_EQ(c.Layer_GetCount(), 2);
     }},
    {"DeletedIdsAreNeverGivenAgain",
     [](CPaintCanvas& c) {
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
       AddUpTo(c, 3);
       c.Layer_SetActive(1);
       ASSERT_EQ(c.Layer_Delete(3), 0);
       EXPECT_TRUE(c.Layer_Find(2)->IsActive());
     }},
    {"DeletingBelowTheSelectionLayerNeverActivatesIt",
     [](CPaintCanvas& c) {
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
       EXPECT_EQ(c.Layer_SetVisible(1, 2), 0);
       EXPECT_EQ(c.Layer_IsVisible(1), 1);
       EXPECT_EQ(Events(c).size(), before);
     }},
    {"PreviewThenCommitLogsTheAlphaCommittedBefore",
     [](CPaintCanvas& c) {
       const int first = c.GetMaxEventIndex() + 1;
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
       c.Layer_SetAlpha(1, 40, 0);
       EXPECT_EQ(c.Layer_SetAlpha(1, 255, 1), -1);
       EXPECT_EQ(c.Layer_GetAlpha(1), 255);
       EXPECT_TRUE(EventsFrom(c, first).empty());
     }},
    {"OrderChangesOutsideTheListAreRefused",
     [](CPaintCanvas& c) {
       EXPECT_EQ(c.Layer_ChangeOrder(1, 5), -1);
       AddUpTo(c, 3);
       EXPECT_EQ(c.Layer_ChangeOrder(1, 3), -1);
       EXPECT_EQ(c.Layer_ChangeOrder(1, -1), -1);
       EXPECT_EQ(c.Layer_ChangeOrder(2, 1), 0);
       EXPECT_EQ(c.Layer_ChangeOrder(1, 2), 0);
       EXPECT_EQ(c.Layer_GetIDByOrder(2), 1);
     }},
    {"TypesOtherThanPaintTextAndImageAreRefused",
     [](CPaintCanvas& c) {
       EXPECT_EQ(c.Layer_Add(0, 3), -1);
       EXPECT_EQ(c.Layer_Add(0, 7), -1);
       EXPECT_EQ(c.Layer_GetActive(), 1);
     }},
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class CanvasLayers : public CanvasTest, public testing::WithParamInterface<LayerCase> {};

TEST_P(CanvasLayers, Case) { GetParam().check(*canvas); }

INSTANTIATE_TEST_SUITE_P(Table, CanvasLayers, testing::ValuesIn(kLayerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
