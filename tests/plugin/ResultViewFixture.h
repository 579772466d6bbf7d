#pragma once
// Pictures and a recording scribble side for the result view's suites: a 300 × 200 photo (a blue
// gradient) and a cut-out that is transparent but for an opaque red square and a half-covered
// strip, so that a composite pixel tells which picture went over which.

#include <QImage>
#include <QPoint>
#include <vector>

#include "FocusImage.h"
#include "ResultScribbleLink.h"

namespace test {

inline constexpr int kPhotoWidth = 300, kPhotoHeight = 200;
// Inside the opaque red square of the cut-out.
inline constexpr QPoint kSubjectPixel{120, 70};
// Inside the cut-out's strip of red at alpha 128 (premultiplied 128, 0, 0, 128).
inline constexpr QPoint kHalfPixel{40, 150};
// Outside the cut-out: the photo alone.
inline constexpr QPoint kPhotoPixel{250, 20};

SharedFocusImage makePhoto();
SharedFocusImage makeCutOut();
// A picture of one premultiplied colour.
SharedFocusImage makeFilled(int width, int height, std::uint32_t rgba);
// The photo's straight colour at a pixel, as 0xAARRGGBB.
QRgb photoColour(QPoint at);

class RecordingScribble : public ResultScribbleLink {
 public:
  int getBlurType() const override { return blurType; }
  void stopCutOutImageThread() override { ++stops; }
  // Applied unless refused, as the working document refuses what it cannot store.
  void setBlurType(int type) override {
    appliedTypes.push_back(type);
    if (!refuse) blurType = type;
  }
  void scrollWheel(const QWheelEvent*) override { ++wheels; }
  float getCanvasScale() const override { return canvasScale; }
  bool isEndThreadStatus() const override { return idle; }

  int blurType = 1;
  float canvasScale = 1.0f;
  bool idle = true;
  bool refuse = false;
  int stops = 0;
  int wheels = 0;
  std::vector<int> appliedTypes;
};

}  // namespace test
