#pragma once
// A scribble host that takes every call and keeps nothing, with no working folder; a test or
// benchmark overrides only the calls it watches.

#include "ScribbleHost.h"

class QuietScribbleHost : public ScribbleHost {
 public:
  void postDisplayMattImage(SharedFocusImage, std::uint64_t) override {}
  void postRefreshTrimapMask(TrimapMask, std::uint64_t) override {}
  void wakeMain() override {}
  std::string photoResizeFolder() override { return {}; }
  std::optional<float> radiusSliderValue() override { return std::nullopt; }
  void postZoomChanged() override {}
  void postInfoStatus(const std::string&) override {}
  void imageRectChanged(const FocusRect&) override {}
  void contourImageChanged() override {}
  void hideOutlines() override {}
  void scheduleAfter(double, std::function<void()>) override {}
  void workNotStored(const std::string&) override {}

 protected:
  ~QuietScribbleHost() = default;
};
