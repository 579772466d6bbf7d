#pragma once
// A result view that takes every call and keeps nothing, cutting with OneCut at the default blur
// metrics; a test or benchmark overrides only the calls it watches.

#include "ResultViewLink.h"

class QuietResultView : public ResultViewLink {
 public:
  void setImage(SharedFocusImage) override {}
  void setBGImage(SharedFocusImage) override {}
  void setBgCGImage(SharedFocusImage) override {}
  void setImageSize(int, int) override {}
  void setSmallImageSize(int, int) override {}
  void setImageCutAlgorithm(int) override {}
  int getImageCutAlgorithm() const override { return 2; }
  void setBlurMetrics(int) override {}
  void changeImageRect(const FocusRect&) override {}
  void refresh() override {}
  void changeBlurTypeUI(int) override {}
  void stopThread(bool) override {}
  int blurMetrics() const override { return 2; }
  void dealBlurBackgroundImage(bool, BlurJob&) override {}
};
