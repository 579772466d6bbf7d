// The document view's tool states and touches on a real document in an EGL window.

#include <QVariantMap>
#include <cstdlib>

#include "DocumentGlScope.h"
#include "EglWindow.h"
#include "Integer.h"
#include "NotificationCenter.h"
#include "ToolShellFixture.h"

namespace {

using tooltest::Bounds;
using DrawViewStates = tooltest::ToolShellTest;

// A pixel counts as orange when red is above 200, green lies between 80 and 180 and blue is below
// 80; alpha is not looked at.
bool isOrange(const std::array<std::uint8_t, 4>& p) { return p[0] > 200 && p[1] > 80 && p[1] < 180 && p[2] < 80; }

// Orange within one pixel of (x, y).
bool orangeNear(test::EglWindow& window, int x, int y) {
  // Searches the 3 by 3 block centred on (x, y) and stops at the first orange pixel, so a frame
  // line drawn one pixel away from the expected spot still passes.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (isOrange(window.pixel(x + dx, y + dy))) return true;
  return false;
}

TEST_F(DrawViewStates, PendingTransformHoldsTheQuadUntilTheTransformStateRestartsIt) {
  addImageLayer(0, 0, 100, 50);
  view->setState(DrawView::kSketoraStateTransform);
  ASSERT_TRUE(view->isTransformMode());
  view->rotateTransform(30, false);
  ASSERT_TRUE(view->isTransformPending());
  const quad::Quad quad = view->getQuad();

  tooltest::WindowRecorder alerts{"alertApplyTransform"};
  // With a rotation pending, leaving the transform state posts a single alertApplyTransform; the
  // state still changes, but the rotation is neither applied nor dropped.
  view->setState(DrawView::kSketoraStateDraw);
  EXPECT_EQ(alerts.names(), std::vector<std::string>{"alertApplyTransform"});
  EXPECT_EQ(view->getState(), DrawView::kSketoraStateDraw);
  EXPECT_TRUE(view->isTransformMode());
  EXPECT_TRUE(view->isTransformPending());
  // Corner 2 keeps its rotated x, which shows the quad was not reset when the state changed.
  EXPECT_EQ(view->getQuad()[2].x, quad[2].x);

  // Entering the transform state again starts it afresh. No second alert is posted, the rotation
  // goes back to 0, and corner 2 returns to (100, 50), the unrotated corner of the 100 by 50
  // layer.
  view->setState(DrawView::kSketoraStateTransform);
  EXPECT_EQ(alerts.posts.size(), 1u);
  EXPECT_TRUE(view->isTransformMode());
  EXPECT_FALSE(view->isTransformPending());
  EXPECT_EQ(view->getRotation(), 0);
  EXPECT_EQ(view->getQuad()[2].x, 100);
  EXPECT_EQ(view->getQuad()[2].y, 50);
}

// From the bottom up there is a paint layer at order 0, a text layer at 1 and a paint layer at 2.
// With the text layer active, a brush state must move to the topmost paint layer, not the bottom
// one.
TEST_F(DrawViewStates, BrushStatesLeaveATextLayerForTheTopmostPaintLayer) {
  const CANVAS_HANDLE c = view->canvas();
  ASSERT_EQ(Doc_Layer_GetCount(c), 1);
  const int bottom = Doc_Layer_GetIDByOrder(c, 0);
  Doc_Layer_Add(c, 1, DOC_LAYER_TEXT);
  const int text = Doc_Layer_GetIDByOrder(c, 1);
  Doc_Layer_AddPaint(c, 2);
  const int top = Doc_Layer_GetIDByOrder(c, 2);
  ASSERT_EQ(Doc_Layer_GetType(c, text), DOC_LAYER_TEXT);
  ASSERT_NE(bottom, top);
  Doc_Layer_SetActive(c, text);
  view->setState(DrawView::kSketoraStateDraw);
  EXPECT_EQ(Doc_Layer_GetActive(c), top);

  // The text layer is made active again so that the eraser check cannot pass just because the draw
  // state already moved the active layer.
  Doc_Layer_SetActive(c, text);
  view->setState(DrawView::kSketoraStateEraser);
  EXPECT_EQ(Doc_Layer_GetActive(c), top);
}

TEST_F(DrawViewStates, QuadFrameIsDrawnOnTheLayersWindowRectangle) {
  addImageLayer(0, 0, 100, 50);
  view->setState(DrawView::kSketoraStateTransform);
  tool.step();
  test::EglWindow& window = *tool.eglWindow();
  // Canvas y grows down, window y up: (0, 0)-(100, 50) shows as (600, 350)-(700, 400).
  // Between the handles, which sit on the corners and the edges' midpoints.
  EXPECT_TRUE(orangeNear(window, 625, 400)) << "top edge";
  EXPECT_TRUE(orangeNear(window, 675, 350)) << "bottom edge";
  EXPECT_TRUE(orangeNear(window, 600, 362)) << "left edge";
  EXPECT_TRUE(orangeNear(window, 700, 388)) << "right edge";
  // Worked points: (625, 365) is inside the 600 to 700 by 350 to 400 rectangle and at least 15
  // pixels from every edge, while (625, 410) is 10 pixels beyond the top edge at y 400.
  EXPECT_FALSE(isOrange(window.pixel(625, 365))) << "inside";
  EXPECT_FALSE(isOrange(window.pixel(625, 410))) << "outside";

  view->setState(DrawView::kSketoraStateDraw);
  tool.step();
  // Once the state leaves transform, the top-edge point that was orange before has no orange
  // within one pixel.
  EXPECT_FALSE(orangeNear(window, 625, 400)) << "the quad goes with the state";
}

// Until applyTransform, the rotation only changes the preview. Afterwards the layer's bounds grow:
// a 100 by 50 block turned by 30 degrees is about 100·sin 30° + 50·cos 30° ≈ 93 pixels tall,
// against 50 before.
TEST_F(DrawViewStates, NegativeRotationIsPendingAndApplied) {
  const int id = addPaintedLayer(0, 0, 100, 50);
  ASSERT_GT(bounds(id).w, 0);
  view->setState(DrawView::kSketoraStateTransform);
  const Bounds before = bounds(id);
  view->rotateTransform(-30, false);
  EXPECT_TRUE(view->isTransformPending());
  EXPECT_EQ(bounds(id), before) << "a preview only";
  view->applyTransform();
  EXPECT_FALSE(view->isTransformPending());
  EXPECT_NE(bounds(id), before);
  EXPECT_GT(bounds(id).h, before.h);
}

TEST_F(DrawViewStates, HandleDragMovesTheCornerAndPreviewsOnRelease) {
  addImageLayer(0, 0, 100, 50);
  view->setState(DrawView::kSketoraStateTransform);
  // Corner 2 at canvas (100, 50) is window (700, 350); a drag by (10, -20) window points is
  // (10, 20) canvas pixels in the initial view.
  touches.drag({700, 350}, {{705, 340}, {710, 330}});
  EXPECT_TRUE(view->isTransformPending());
  // The handle selection is cleared on release, but the dragged quad stays pending.
  EXPECT_EQ(view->getSelectedHandle(), -1);
  // The corner moves from (100, 50) by (10, 20) to (110, 70). Corner 1 takes the new y and corner
  // 3 the new x, so the two edges that meet at the dragged corner move with it.
  EXPECT_NEAR(view->getQuad()[2].x, 110, 1e-6);
  EXPECT_NEAR(view->getQuad()[2].y, 70, 1e-6);
  EXPECT_NEAR(view->getQuad()[1].y, 70, 1e-6);
  EXPECT_NEAR(view->getQuad()[3].x, 110, 1e-6);
}

TEST_F(DrawViewStates, LayerMoveCommitsTheOffsetAndAHiddenLayerRefuses) {
  const int id = addImageLayer(0, 0, 100, 50);
  view->setState(DrawView::kSketoraStateLayerPos);
  int x0 = 0, y0 = 0;
  Doc_Layer_GetOffset(view->canvas(), id, &x0, &y0);
  touches.drag({300, 300}, {{350, 300}, {400, 300}});
  int x = 0, y = 0;
  Doc_Layer_GetOffset(view->canvas(), id, &x, &y);
  // A drag of 100 window points along x, from 300 to 400, commits an offset of 100 canvas pixels
  // in x and 0 in y.
  EXPECT_EQ(x - x0, 100);
  EXPECT_EQ(y - y0, 0);

  // With the layer hidden, the same kind of drag posts exactly one showAlert, whose map carries
  // the message and informative texts, and the offset stays where the first drag left it.
  Doc_Layer_SetVisible(view->canvas(), id, 0);
  tooltest::WindowRecorder alerts{"showAlert"};
  touches.drag({300, 300}, {{400, 300}});
  ASSERT_EQ(alerts.posts.size(), 1u);
  const QVariantMap texts = alerts.posts[0].second.toMap();
  EXPECT_EQ(texts.value("message").toString(), "The curent Layer is hidden");
  EXPECT_EQ(texts.value("informative").toString(), "Please set the layer visible!");
  int x2 = 0, y2 = 0;
  Doc_Layer_GetOffset(view->canvas(), id, &x2, &y2);
  EXPECT_EQ(x2, x);
  EXPECT_EQ(y2, y);
}

TEST_F(DrawViewStates, AutoSelectionActivatesEachContainingLayerFromTheBottom) {
  const int low = addImageLayer(0, 0, 200, 200);
  const int high = addImageLayer(50, 50, 200, 200);
  view->setAutoSelection(true);
  view->setState(DrawView::kSketoraStateLayerPos);
  // The bottom layer is made active before the tap, so that auto selection starts from the bottom
  // of the stack.
  Doc_Layer_SetActive(view->canvas(), Doc_Layer_GetIDByOrder(view->canvas(), 0));
  // Canvas (100, 100) lies in both: window (700, 300).
  tooltest::BusRecorder bus{"notificationLayerPosSetLayerAlpha"};
  touches.tap(700, 300);
  EXPECT_EQ(Doc_Layer_GetActive(view->canvas()), high);
  // Two notifications are expected: each layer that contains the point becomes active in turn, and
  // the upper one is active at the end.
  EXPECT_EQ(bus.lines().size(), 2u) << "each containing layer became active in turn";

  Doc_Layer_SetActive(view->canvas(), low);
  bus.clear();
  touches.tap(700, 300);
  // When the active layer already contains the point, it keeps the selection and no layer change
  // is posted.
  EXPECT_EQ(Doc_Layer_GetActive(view->canvas()), low) << "the active layer comes first";
  EXPECT_TRUE(bus.lines().empty());
}

TEST_F(DrawViewStates, PickReadsTheFramebufferAroundThePoint) {
  test::EglWindow& window = *tool.eglWindow();
  window.bind();
  window.clear(1, 0, 0, 1);
  EXPECT_EQ(view->pickColorAt({0, 0}), (std::array<int, 3>{255, 0, 0}));
  // Near the far corner, the area read around the point would run past the framebuffer; a red
  // result shows that the read is kept inside it.
  EXPECT_EQ(view->pickColorAt({1199.5f, 799.5f}), (std::array<int, 3>{255, 0, 0})) << "clamped inside";
}

TEST_F(DrawViewStates, SelectionStateStopsAndRunsModuleTwo) {
  // These are references, so each check reads the counters as they stand after the latest state
  // change.
  const int& runs = tooltest::CountingModuleTwo::runs;
  const int& stops = tooltest::CountingModuleTwo::stops;
  ASSERT_EQ(Doc_Plugin_Register(view->canvas(), tooltest::CountingModuleTwo::record(), nullptr), 0);
  view->setState(DrawView::kSketoraStateSelection);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(stops, 0);
  view->setState(DrawView::kSketoraStateDraw);
  EXPECT_EQ(stops, 1);
  view->setState(DrawView::kSketoraStateEraser);
  // A second brush state does not stop the module again or run it again.
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(runs, 1);
  // Unregistering id 2 keeps the counting module from staying registered on the document after
  // this test.
  Doc_Plugin_Unregister(view->canvas(), 2);
}

}  // namespace
