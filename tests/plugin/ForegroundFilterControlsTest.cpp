// The result view's foreground filter controls: what the filter list, the parameter list and the
// slider show and which foreground each choice renders, against the filters run directly.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QSlider>
#include <QSignalSpy>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <random>

#include "ForegroundFilterControls.h"
#include "ForegroundFilters.h"
#include "RgbaImage.h"

namespace {

// Noise inside a soft-edged disc on transparent ground, premultiplied: a cut-out.
QImage cutOutPicture(int width, int height) {
  // The alpha falls from 255 to 0 across the four pixels from radius − 2 to radius + 2 around the
  // centre. At d = radius it is lround(2 / 4 × 255) = 128, and beyond radius + 2 the clamp holds
  // it at 0, the transparent ground.
  QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
  // A fixed seed, so each call with the same size gives the same noise. The picture built later in
  // the file from a second call differs from the first only by its mirroring.
  std::mt19937 random(3);
  const double cx = width * 0.45, cy = height * 0.55, radius = height * 0.35;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      const int alpha = std::clamp(int(std::lround((radius + 2 - d) / 4 * 255)), 0, 255);
      // Each colour byte is scaled by alpha so the pixel stays premultiplied and no channel
      // exceeds alpha. A draw of 200 at alpha 128 stores 200 × 128 / 255 = 100.
      for (int c = 0; c < 3; ++c) row[x * 4 + c] = std::uint8_t(int(random() % 256) * alpha / 255);
      row[x * 4 + 3] = std::uint8_t(alpha);
    }
  }
  return image;
}

std::shared_ptr<const fx::RgbaImage> rgbaOf(const QImage& image) {
  // The copy is handed to wrap along with its own bits and row stride, so the pixels wrapped
  // belong to an object the result is given to hold.
  auto keeper = std::make_shared<const QImage>(image);
  return fx::RgbaImage::wrap(keeper->constBits(), keeper->width(), keeper->height(),
                             std::size_t(keeper->bytesPerLine()), keeper);
}

QImage qimageOf(const std::shared_ptr<const fx::RgbaImage>& image) {
  QImage out(image->width(), image->height(), QImage::Format_RGBA8888_Premultiplied);
  // Copied row by row over width × 4 bytes, so neither side's row padding is assumed to match the
  // other's.
  for (int y = 0; y < image->height(); ++y) std::memcpy(out.scanLine(y), image->row(y), std::size_t(image->width()) * 4);
  return out;
}

QImage filtered(const QImage& image, int entry, std::vector<float> values = {}) {
  // The reference render: the filter run directly on the picture, outside the controls, for the
  // tests to compare the controls' output against.
  return qimageOf(ApplyForegroundFilter(rgbaOf(image), entry, values));
}

// Byte for byte, whatever the two formats' names.
bool sameBytes(const QImage& a, const QImage& b) {
  // Both are converted to one format and only width × 4 bytes per row are compared, so padding
  // past the pixels never counts.
  const QImage x = a.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const QImage y = b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (x.size() != y.size()) return false;
  for (int row = 0; row < x.height(); ++row)
    if (std::memcmp(x.constScanLine(row), y.constScanLine(row), std::size_t(x.width()) * 4) != 0) return false;
  return true;
}

QStringList itemsOf(const QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

class ForegroundFiltersInView : public testing::Test {
 protected:
  void SetUp() override { controls.setImageSize(cut.size()); }
  // The slider as the user moves it: its action runs once the event loop turns.
  void moveSlider(float value) {
    // The value is mapped onto the slider's whole-number steps. A value of 3.0 on Sharpen's range
    // of 0 to 5 is a fraction of 0.6, so the slider is set to lround(0.6 × kSliderSteps).
    const double fraction = (value - controls.sliderMinimum()) / (controls.sliderMaximum() - controls.sliderMinimum());
    controls.slider()->setValue(int(std::lround(fraction * ForegroundFilterControls::kSliderSteps)));
  }
  void turnEventLoop() { QCoreApplication::processEvents(); }

  QWidget area;
  // Members are built in declaration order: area before the controls that take it as parent, and
  // the spy only after the controls it watches.
  ForegroundFilterControls controls{&area};
  QSignalSpy rendered{&controls, &ForegroundFilterControls::foregroundRendered};
  const QImage cut = cutOutPicture(64, 48);
};

TEST_F(ForegroundFiltersInView, EmptyViewListsTheFiltersDisabled) {
  // Null sits ahead of the catalogue's two filters, so an index in this list is the catalogue
  // entry plus one. That is why setForegroundFilter(2) is compared with filtered(…, 1).
  EXPECT_EQ(itemsOf(controls.filterList()), (QStringList{"Null", "Sharpen", "Unsharp Mask"}));
  EXPECT_EQ(controls.filterList()->currentIndex(), 0);
  EXPECT_FALSE(controls.filterList()->isEnabled());
  EXPECT_FALSE(controls.parameterList()->isEnabled());
  EXPECT_FALSE(controls.slider()->isEnabled());
  controls.refreshFilterUI();  // no cut-out yet
  EXPECT_FALSE(controls.filterList()->isEnabled());
  EXPECT_EQ(rendered.count(), 0);
}

TEST_F(ForegroundFiltersInView, NewCutOutAppliesSharpenAtItsDefault) {
  controls.setCutOut(cut);
  EXPECT_TRUE(controls.filterList()->isEnabled());
  EXPECT_EQ(controls.filterList()->currentText(), "Sharpen");
  EXPECT_EQ(itemsOf(controls.parameterList()), QStringList{"Sharpness"});
  EXPECT_TRUE(controls.slider()->isEnabled());
  EXPECT_FLOAT_EQ(controls.sliderMinimum(), 0.0f);
  EXPECT_FLOAT_EQ(controls.sliderMaximum(), 5.0f);
  EXPECT_FLOAT_EQ(controls.sliderValue(), 2.0f);
  ASSERT_EQ(rendered.count(), 1);
  EXPECT_TRUE(sameBytes(rendered.last().at(0).value<QImage>(), filtered(cut, 0, {2.0f})));
  EXPECT_TRUE(sameBytes(controls.shownForeground(), filtered(cut, 0, {2.0f})));
}

TEST_F(ForegroundFiltersInView, UnsharpMaskAfterSharpenAccumulatesAndShowsItsParameters) {
  controls.setCutOut(cut);
  controls.setForegroundFilter(2);
  EXPECT_EQ(itemsOf(controls.parameterList()), (QStringList{"Radius", "Intensity"}));
  EXPECT_EQ(controls.parameterList()->currentIndex(), 0);
  EXPECT_FLOAT_EQ(controls.sliderMinimum(), 0.0f);
  EXPECT_FLOAT_EQ(controls.sliderMaximum(), 100.0f);
  EXPECT_FLOAT_EQ(controls.sliderValue(), 2.5f);
  // Unsharp Mask runs over the Sharpen result already shown, not over the plain cut-out.
  EXPECT_TRUE(sameBytes(controls.shownForeground(), filtered(filtered(cut, 0), 1)));

  controls.setForegroundFilterPara(1);
  EXPECT_FLOAT_EQ(controls.sliderMinimum(), 0.0f);
  EXPECT_FLOAT_EQ(controls.sliderMaximum(), 2.0f);
  EXPECT_FLOAT_EQ(controls.sliderValue(), 0.5f);
}

TEST_F(ForegroundFiltersInView, NullShowsThePlainCutOutOnceAndFiltersStartAgainFromIt) {
  controls.setCutOut(cut);
  controls.setForegroundFilter(2);
  const int before = rendered.count();
  controls.setForegroundFilter(0);
  ASSERT_EQ(rendered.count(), before + 1);
  EXPECT_TRUE(sameBytes(controls.shownForeground(), cut));
  EXPECT_FALSE(controls.parameterList()->isEnabled());
  EXPECT_EQ(controls.parameterList()->count(), 0);
  EXPECT_FALSE(controls.slider()->isEnabled());

  // A second Null choice emits no further foregroundRendered signal.
  controls.setForegroundFilter(0);  // the filter already applied: nothing
  EXPECT_EQ(rendered.count(), before + 1);

  controls.setForegroundFilter(1);
  EXPECT_TRUE(sameBytes(controls.shownForeground(), filtered(cut, 0)));
}

TEST_F(ForegroundFiltersInView, SliderRendersTheAppliedFilterOnlyWithTheNewestValue) {
  controls.setCutOut(cut);
  const QImage atTwo = controls.shownForeground();
  const int before = rendered.count();

  // Several moves in one turn: one render, with the last value.
  moveSlider(4.0f);
  moveSlider(3.0f);
  // setValue only queues the render, so several moves before the loop turns give a single render,
  // made with the newest value.
  EXPECT_EQ(rendered.count(), before);
  turnEventLoop();
  ASSERT_EQ(rendered.count(), before + 1);
  EXPECT_TRUE(sameBytes(controls.shownForeground(), filtered(cut, 0, {3.0f})));
  EXPECT_FALSE(sameBytes(controls.shownForeground(), atTwo));

  // Back to 2: the first picture again, not a sharpening of the sharpened one.
  moveSlider(2.0f);
  turnEventLoop();
  // Each render starts from the cut-out, so returning to 2 gives back the first picture byte for
  // byte.
  EXPECT_TRUE(sameBytes(controls.shownForeground(), atTwo));
  controls.setForegroundFilterSlider(3.0f);  // the view's own setter renders at once
  EXPECT_TRUE(sameBytes(controls.shownForeground(), filtered(cut, 0, {3.0f})));
}

TEST_F(ForegroundFiltersInView, NewCutOutStartsOverAtSharpen) {
  controls.setCutOut(cut);
  controls.setForegroundFilter(2);
  const QImage second = cutOutPicture(64, 48).mirrored(true, false);
  controls.setCutOut(second);
  // A new cut-out puts the list back at index 1, Sharpen, whatever filter was chosen before.
  EXPECT_EQ(controls.filterList()->currentIndex(), 1);
  EXPECT_EQ(controls.currentFilterIndex(), 1);
  EXPECT_TRUE(sameBytes(controls.shownForeground(), filtered(second, 0)));
}

}  // namespace
