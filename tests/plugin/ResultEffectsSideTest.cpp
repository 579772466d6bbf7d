// The blur side in the real result view: the filtered cut-out becomes the displayed foreground,
// and the view's photo, size, metrics and stop flag drive the blur jobs.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QWidget>

#include <cstring>
#include <random>

#include "ForegroundFilters.h"
#include "ResultControlBar.h"
#include "ResultEffectsSide.h"
#include "RgbaImage.h"
#include "ShowImageView.h"
#include "TimeLimits.h"

namespace {

// Fixed seed 5, so equal arguments always give identical pixels. With disc set, only the pixels
// inside a centred circle of squared radius height²/9 are opaque random colours, and the rest are
// transparent black. For 96×72 the centre is (48, 36) and the radius is 24.
SharedFocusImage picture(int width, int height, bool disc) {
  auto image = std::make_shared<FocusImage>();
  image->width = width;
  image->height = height;
  image->pixels.resize(image->rowBytes() * height);
  std::mt19937 random(5);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inside = !disc || (x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) < height * height / 9;
      std::uint8_t* p = &image->pixels[(std::size_t(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c) p[c] = inside ? std::uint8_t(random() % 256) : 0;
      p[3] = inside ? 255 : 0;
    }
  return image;
}

// Premultiplied RGBA leaves opaque pixels and transparent black unchanged, and copying the rows
// without padding makes the bytes comparable with both picture()'s pixels and the filter output.
std::vector<std::uint8_t> bytesOf(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  std::vector<std::uint8_t> out;
  for (int y = 0; y < rgba.height(); ++y)
    out.insert(out.end(), rgba.constScanLine(y), rgba.constScanLine(y) + std::size_t(rgba.width()) * 4);
  return out;
}

// Runs filter 0 on the cut-out without copying it and returns the result's rows packed together;
// this is the expected foreground once the list shows "Sharpen".
std::vector<std::uint8_t> sharpened(const SharedFocusImage& image) {
  auto wrapped = fx::RgbaImage::wrap(image->pixels.data(), image->width, image->height, image->rowBytes(), image);
  auto out = ApplyForegroundFilter(wrapped, 0, {});
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < out->height(); ++y) bytes.insert(bytes.end(), out->row(y), out->row(y) + out->width() * 4);
  return bytes;
}

// A fake blur job: it serves a fixed cut-out, fills the small radius map with 4 everywhere,
// records the size it was asked for and keeps each background handed over.
class JobOfTheTest final : public BlurJob {
 public:
  SharedFocusImage cutOut() const override { return cut; }
  void getSmallBlurRadius(int width, int height, int, std::uint8_t* map) override {
    smallSize = {width, height};
    std::memset(map, 4, std::size_t(width) * height);
  }
  void getBlurRadius(int, std::uint8_t*) override {}
  bool isStopped() const override { return false; }
  void handOverBackground(SharedFocusImage background) override { handedOver.push_back(std::move(background)); }
  SharedFocusImage cut;
  QSize smallSize;
  std::vector<SharedFocusImage> handedOver;
};

class ResultViewWithEffects : public testing::Test {
 protected:
  // The side is installed before buildControls, so the built bar can hold the side's filter list,
  // as the first test checks; side stays valid as long as view, which now owns it.
  void SetUp() override {
    view = new ShowImageView(&window);
    auto owned = std::make_unique<ResultEffectsSide>(*view);
    side = owned.get();
    view->setBlurSide(std::move(owned));
    bar = view->buildControls(&window);
  }

  QWidget window;
  ShowImageView* view = nullptr;
  ResultEffectsSide* side = nullptr;
  ResultControlBar* bar = nullptr;
};

TEST_F(ResultViewWithEffects, ForegroundFiltersInViewShowTheSharpenedCutOut) {
  ASSERT_NE(side->filterControls(), nullptr);
  EXPECT_EQ(side->filterControls()->filterList()->parentWidget(), bar->filterArea());
  const SharedFocusImage photo = picture(96, 72, false), cut = picture(96, 72, true);
  view->setImageSize(96, 72);
  view->setBGImage(photo);
  view->setImage(cut);
  // The filters run after the hand-over, in a later turn of the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return side->filterControls()->currentFilterIndex() == 1; }, test::kHangMs));
  EXPECT_EQ(bytesOf(view->displayedForeground()), sharpened(cut));
  EXPECT_EQ(side->filterControls()->filterList()->currentText(), "Sharpen");
  EXPECT_TRUE(view->isRefreshing());
  // Null: the plain cut-out is displayed again.
  side->filterControls()->setForegroundFilter(0);
  EXPECT_EQ(bytesOf(view->displayedForeground()), cut->pixels);
}

TEST_F(ResultViewWithEffects, BlurJobsReadTheViewsPhotoSizeMetricsAndStopFlag) {
  view->setImageSize(320, 240);
  view->setBGImage(picture(320, 240, false));
  view->setBlurMetrics(4);
  JobOfTheTest job;
  job.cut = picture(320, 240, true);

  // A stopped view must hand over no background at all.
  view->stopThread(true);
  view->dealBlurBackgroundImage(true, job);
  EXPECT_TRUE(job.handedOver.empty());

  view->stopThread(false);
  view->dealBlurBackgroundImage(true, job);
  // A 320×240 image with blur metrics 4 is asked for an 80×60 small radius map, a quarter on each
  // side, while the background handed over keeps the full size.
  EXPECT_EQ(job.smallSize, QSize(80, 60));
  ASSERT_EQ(job.handedOver.size(), 1u);
  EXPECT_EQ(job.handedOver[0]->width, 320);
  EXPECT_EQ(job.handedOver[0]->height, 240);
}

}  // namespace
