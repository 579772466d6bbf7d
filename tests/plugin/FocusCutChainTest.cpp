// The whole chain behind the scribble view's strokes, with the hand-overs through the real
// notification centre and bridge: the cut-out and the mask reach the main thread, and in
// blur-level mode the outlines show over the photo on mouse entry.
#include <QEnterEvent>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include "ContourImageView.h"
#include "CutFixture.h"
#include "ScribbleViewFixture.h"

namespace focustest {
namespace {

// The scribble-view fixture used as it is, under this suite's name.
class FocusCut : public ScribbleViewTest {};

// Strokes the chain through the view end to end: a stroke for each of paint statuses 1 and 2, then
// two blur-level strokes, checking the shown cut-out, the kept mask and the outlines overlay.
TEST_F(FocusCut, ChainFromTwoStrokesToTheCutOutAndTheOutlines) {
  constexpr int kW = 600, kH = 400;
  const test::CutFixture fixture = test::makeCutFixture(kW, kH);
  importCutPhoto(kW, kH);
  view->setBlurMode(1);
  view->setPaintStatus(1);
  view->changeColor(0x0000FF);
  view->changeBrush("pen_1.bru");
  // Binary moments of the truth mask: m10 / m00 and m01 / m00 give its centroid. Pixels at x = 10
  // and x = 20 alone give cx = 15.
  const cv::Moments m = cv::moments(fixture.truth, true);
  const int cx = int(m.m10 / m.m00), cy = int(m.m01 / m.m00);
  const cv::Rect fg = fixture.foregroundScribble, bg = fixture.backgroundScribble;
  // Across the scribble rectangle's middle row: left edge, centre, right edge.
  stroke({{fg.x, fg.y + fg.height / 2}, {fg.x + fg.width / 2, fg.y + fg.height / 2},
          {fg.x + fg.width, fg.y + fg.height / 2}});
  ASSERT_TRUE(settle());
  // Cleared so the codes below are only those started by the second stroke.
  log.clear();
  view->setPaintStatus(2);
  view->changeColor(0x6F3500);
  stroke({{bg.x, bg.y + bg.height / 2}, {bg.x + bg.width / 2, bg.y + bg.height / 2},
          {bg.x + bg.width, bg.y + bg.height / 2}});
  ASSERT_TRUE(settle());
  EXPECT_EQ(log.startedCodes(), (std::vector<int>{kCutOutOneCutScribble, kCutOutWatershedSmall, kCutOutBlurSmall,
                                                  kCutOutMattingWithMask, kCutOutWatershed, kCutOutBlur}));

  // The last cut-out the drain showed is the full-size matting's.
  ASSERT_FALSE(result.images.empty());
  // back(): the last image the drain showed, so earlier small cut-outs do not count.
  const FocusImage& cutOut = *result.images.back();
  ASSERT_EQ(cutOut.width, kW);
  ASSERT_EQ(cutOut.height, kH);
  // Alpha is byte 3 of each RGBA pixel in rows of kW pixels.
  const auto alpha = [&](int x, int y) { return int(cutOut.pixels[(std::size_t(y) * kW + x) * 4 + 3]); };
  EXPECT_GE(alpha(cx, cy), 230);
  // Corners sit 2 px inside the edges and must be nearly transparent.
  for (const cv::Point corner : {cv::Point(2, 2), cv::Point(kW - 3, 2), cv::Point(2, kH - 3), cv::Point(kW - 3, kH - 3)})
    EXPECT_LE(alpha(corner.x, corner.y), 25) << corner;
  // The shown cut-out and the kept mask must carry the same job number.
  EXPECT_EQ(view->engine().shownCutOutNumber(), view->engine().keptTrimapMaskNumber());

  const TrimapMask mask = view->engine().keptTrimapMask();
  ASSERT_TRUE(mask);
  ASSERT_EQ(mask.width, kW);
  ASSERT_EQ(mask.height, kH);
  // Any pixel that is not exactly one of the three RGBA values, such as a blended edge, counts as
  // odd.
  int odd = 0;
  for (int i = 0; i < kW * kH; ++i) {
    const std::uint8_t* p = mask.bytes.get() + std::size_t(i) * 4;
    const bool red = p[0] == 255 && p[1] == 0 && p[2] == 0 && p[3] == 255;
    const bool green = p[0] == 0 && p[1] == 255 && p[2] == 0 && p[3] == 255;
    const bool none = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
    odd += !(red || green || none);
  }
  EXPECT_EQ(odd, 0) << "the kept mask holds only its three colours";

  // Blur-level mode: two far strokes make two regions; the outlines show on entry.
  view->setBlurMode(2);
  view->setPaintBlurLevel(2);
  view->changeColor(0xFFF6CC);
  view->changeBrush("pen_1.bru");
  // Vertical strokes at x = 120 and x = 480, far apart, so each marks its own region.
  stroke({{120, 100}, {120, 200}, {120, 300}});
  view->setPaintBlurLevel(6);
  view->changeColor(0x6F3500);
  view->changeBrush("pen_1.bru");
  stroke({{480, 100}, {480, 200}, {480, 300}});
  ASSERT_TRUE(settle());
  const SharedFocusImage outlines = view->engine().contourImage();
  ASSERT_TRUE(outlines);
  // At scale 1 photo pixels map one to one onto the grab; the overlay stays hidden until the mouse
  // enters.
  view->onNormalView();
  ASSERT_FLOAT_EQ(view->getCanvasScale(), 1.0f);
  EXPECT_FALSE(view->contourImageView()->isVisible());
  const QPoint inside(view->width() / 2, view->height() / 2);
  // Entry at the view's centre.
  QEnterEvent enter(inside, inside, view->mapToGlobal(inside));
  QApplication::sendEvent(view, &enter);
  ASSERT_TRUE(view->contourImageView()->isVisible());

  const auto yellowAt = [&](int x, int y) {
    // Out of range counts as not yellow; yellow means exactly (255, 255, 0) and opaque.
    if (x < 0 || y < 0 || x >= outlines->width || y >= outlines->height) return false;
    const std::uint8_t* p = &outlines->pixels[(std::size_t(y) * outlines->width + x) * 4];
    return p[0] == 255 && p[1] == 255 && p[2] == 0 && p[3] == 255;
  };
  // Inset by 8 px so neither chosen point lies at the view's edge.
  const QRect visible = view->rect().adjusted(8, 8, -8, -8);
  std::optional<cv::Point> line, away;
  // The scan ends as soon as both points are found.
  for (int y = 0; y < kH && !(line && away); ++y)
    for (int x = 0; x < kW && !(line && away); ++x) {
      if (!visible.contains(at(x, y))) continue;
      bool all = true, none = true;
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
          const bool yellow = yellowAt(x + dx, y + dy);
          // A line point needs its whole 3 × 3 block yellow; an away point needs no yellow in its
          // 7 × 7 block.
          if (std::abs(dx) <= 1 && std::abs(dy) <= 1) all &= yellow;
          none &= !yellow;
        }
      if (all && !line) line = cv::Point(x, y);
      // The away point is taken below y = 150, within 60 px of x = 300.
      if (none && !away && y > 150 && std::abs(x - 300) < 60) away = cv::Point(x, y);
    }
  ASSERT_TRUE(line) << "no watershed line inside the view";
  ASSERT_TRUE(away);
  const QImage grab = content->grab().toImage();
  // The line must show pure yellow in the grab, and the away point (10, 20, 30), so the overlay
  // leaves that point's colour as it is.
  const QColor onLine = grab.pixelColor(view->mapTo(content.get(), at(line->x, line->y)));
  EXPECT_EQ(onLine, QColor(255, 255, 0)) << *line;
  const QColor offLine = grab.pixelColor(view->mapTo(content.get(), at(away->x, away->y)));
  EXPECT_EQ(offLine, QColor(10, 20, 30)) << *away;

  // Leaving hides the outlines again.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view, &leave);
  EXPECT_FALSE(view->contourImageView()->isVisible());
}

}  // namespace
}  // namespace focustest
