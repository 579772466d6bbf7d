#pragma once
// The focus engine on a real painting document without X: an EGL surfaceless window, the built
// brush package, a document of the program's canvas size, and stand-ins for the widgets around
// the engine (host, result view, marker) that record what reaches them. The test's own thread is
// the main thread: it drains the hand-overs and runs the host's timers itself.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EglWindow.h"
#include "ScribbleEngine.h"
#include "TempDir.h"
#include "docapi.h"

namespace focustest {

using Clock = std::chrono::steady_clock;

class FakeHost final : public ScribbleHost {
 public:
  explicit FakeHost(std::filesystem::path privateTemp) : m_privateTemp(std::move(privateTemp)) {}
  void attach(ScribbleEngine* engine) { m_engine = engine; }

  void postDisplayMattImage(SharedFocusImage cutOut, std::uint64_t number) override;
  void postRefreshTrimapMask(TrimapMask mask, std::uint64_t number) override;
  void wakeMain() override { ++wakes; }
  std::string photoResizeFolder() override;
  std::optional<float> radiusSliderValue() override { return slider; }
  void postZoomChanged() override { ++zooms; }
  void postInfoStatus(const std::string& text) override { statuses.push_back(text); }
  void imageRectChanged(const FocusRect& rect) override { imageRect = rect; }
  void contourImageChanged() override { ++contourChanges; }
  void hideOutlines() override {}
  void scheduleAfter(double seconds, std::function<void()> call) override;
  void workNotStored(const std::string& text) override { notStored.push_back(text); }

  // Runs the timers that are due; true while some wait.
  bool runDueTimers();
  void dropTimers() { m_timers.clear(); }

  std::atomic<int> wakes{0};
  std::optional<float> slider;
  int zooms = 0;
  int contourChanges = 0;
  FocusRect imageRect;
  std::vector<std::string> statuses;
  std::vector<std::string> notStored;
  bool refuseFolder = false;

 private:
  struct Timer {
    Clock::time_point due;
    std::function<void()> call;
  };
  ScribbleEngine* m_engine = nullptr;
  std::filesystem::path m_privateTemp;
  std::vector<Timer> m_timers;
};

class FakeResultView final : public ResultViewLink {
 public:
  void setImage(SharedFocusImage cutOut) override {
    if (cutOut) images.push_back(std::move(cutOut));
  }
  void setBGImage(SharedFocusImage photo) override {
    if (photo) this->photo = std::move(photo);
  }
  void setBgCGImage(SharedFocusImage background) override {
    if (background) backgrounds.push_back(std::move(background));
  }
  void setImageSize(int width, int height) override { imageSize = {width, height}; }
  void setSmallImageSize(int width, int height) override { smallImageSize = {width, height}; }
  void setImageCutAlgorithm(int algorithm) override { cutAlgorithm = algorithm; }
  int getImageCutAlgorithm() const override { return cutAlgorithm; }
  void setBlurMetrics(int value) override { metrics = value; }
  void changeImageRect(const FocusRect& rect) override { imageRect = rect; }
  void refresh() override { ++refreshes; }
  void changeBlurTypeUI(int type) override { blurTypeShown = type; }
  void stopThread(bool value) override { stop = value; }
  int blurMetrics() const override { return metrics; }
  void dealBlurBackgroundImage(bool preview, BlurJob& job) override {
    ++(preview ? previews : fullBlurs);
    if (blur) blur(preview, job);
  }

  std::vector<SharedFocusImage> images, backgrounds;
  SharedFocusImage photo;
  cv::Size imageSize, smallImageSize;
  int cutAlgorithm = 2;
  std::atomic<int> metrics{2};
  std::atomic<bool> stop{false};
  FocusRect imageRect;
  int refreshes = 0;
  int blurTypeShown = 0;
  std::atomic<int> previews{0}, fullBlurs{0};
  std::function<void(bool preview, BlurJob& job)> blur;  // worker
};

class FakeMarker final : public MarkerLink {
 public:
  FocusRect getRectangleRect() const override { return rect; }
  void setRectangleRect(const FocusRect& r) override { rect = r; }
  FocusRect rect;
};

// The jobs the worker ran, as its hooks saw them.
class JobLog {
 public:
  struct Entry {
    int code;
    std::uint64_t number;
    Clock::time_point at;
  };
  ScribbleEngine::JobHooks hooks();
  std::vector<int> startedCodes() const;
  std::vector<Entry> started() const;
  std::vector<Entry> ended() const;
  void clear();
  // Holds every job of `code` at its start until release().
  void holdAt(int code);
  void release();
  // Waits until a job of `code` is held; false after the timeout.
  bool waitHeld(int code, std::chrono::milliseconds timeout = std::chrono::seconds(120));
  // Called on the worker at each start before the log's own work (may throw).
  std::function<void(int code)> onStart;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Entry> m_started, m_ended;
  int m_holdCode = -1;
  bool m_holding = false;
  int m_heldCode = -1;
};

// Writes a picture (BGR or BGRA) with the program's encoder: "png", "jpg", ...
void writePhoto(const std::filesystem::path& path, const cv::Mat& bgr, const char* type);

class FocusEngineTest : public testing::Test {
 protected:
  static constexpr int kCanvasSide = 2048;
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The program's layout: a 1200 × 800 window, the scribble view's frame inside it off centre.
  void useLayout(double contentWidth, double contentHeight, const FocusRect& frame);
  // A cut fixture photo of that size written as PNG; its path.
  std::string cutPhoto(int width, int height, const std::string& name = "photo.png");
  int importCutPhoto(int width, int height);

  // Drains, runs due timers and waits until the engine is idle with no timer left.
  bool settle(std::chrono::milliseconds timeout = std::chrono::seconds(120));

  // A window point over photo pixel (px, py).
  FocusPoint windowAt(double px, double py) const;
  // A stroke through the engine's mouse handlers over photo pixels.
  void strokeThroughEngine(const std::vector<cv::Point>& photoPoints);
  // A stroke through the facade with its own brush onto the active layer, in photo pixels.
  void strokeThroughFacade(std::uint32_t colour, const std::vector<cv::Point>& photoPoints, float radiusLog = 1.5f);
  // The layer's pixels over the photo (RGBA, bottom row first).
  std::vector<std::uint8_t> readLayer(int layerID) const;

  test::TempDir dir;
  test::TempDir privateTemp;
  test::EglWindow window{64, 64};
  CANVAS_HANDLE doc = nullptr;
  FakeResultView view;
  FakeMarker marker;
  std::unique_ptr<FakeHost> host;
  JobLog log;
  std::unique_ptr<ScribbleEngine> engine;
  CR_HBRUSH facadeBrush = nullptr;
};

// The document's newest event index, once its writer has stored everything queued.
int newestEvent(CANVAS_HANDLE doc);
// The classes of the events stored from index `first` on, in order.
std::vector<int> eventClassesSince(CANVAS_HANDLE doc, int first);

}  // namespace focustest
