#pragma once
// The main view with its real document view in a 1200 x 800 EGL window (no X), the scene clock
// stepped by hand, the build's bundle (shaders, brushes, interface pictures), and the tools' host
// recorded. An optional tool builder runs in the main view's init.

#include <gtest/gtest.h>

#include <QVariant>
#include <string>
#include <vector>

#include "BusRecorder.h"
#include "DrawView.h"
#include "MainView.h"
#include "RecordingToolHost.h"
#include "ToolScene.h"
#include "TouchDriver.h"
#include "WindowNotificationCenter.h"

namespace tooltest {

struct Bounds {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Records posts on the window bus by name.
class WindowRecorder {
 public:
  explicit WindowRecorder(std::initializer_list<const char*> names) {
    for (const char* name : names)
      WindowNotificationCenter::shared().addObserver(this, name, [this, name](const QVariant& o) {
        posts.push_back({name, o});
      });
  }
  ~WindowRecorder() { WindowNotificationCenter::shared().removeObservers(this); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& p : posts) out.push_back(p.first);
    return out;
  }
  std::vector<std::pair<std::string, QVariant>> posts;
};

class ToolShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainView::setToolBuilder(builder());
    main = MainView::create();
    MainView::setToolBuilder(nullptr);
    ASSERT_NE(main, nullptr);
    tool.root()->addChild(main);
    view = main->drawView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->hasCanvas());
    tool.step();
  }
  void TearDown() override {
    if (!main) return;
    main->removeFromParent(true);
    main->release();
  }
  virtual MainView::ToolBuilder builder() { return {}; }

  // Adds a paint layer above the active one, active, with one stroke across the rectangle.
  int addPaintedLayer(int x, int y, int w, int h) {
    const CANVAS_HANDLE c = view->canvas();
    Doc_Layer_AddPaint(c, Doc_Layer_GetOrder(c, Doc_Layer_GetActive(c)) + 1);
    const int id = Doc_Layer_GetActive(c);
    stroke(x, y, x + w, y + h);
    return id;
  }
  // A picture layer of one colour at canvas (x, y).
  int addImageLayer(int x, int y, int w, int h, std::uint32_t rgba = 0xff0000ffu) {
    const CANVAS_HANDLE c = view->canvas();
    std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = std::uint8_t(rgba), pixels[i + 1] = std::uint8_t(rgba >> 8);
      pixels[i + 2] = std::uint8_t(rgba >> 16), pixels[i + 3] = std::uint8_t(rgba >> 24);
    }
    Doc_Layer_AddImage(c, DOC_LAYER_IMAGE, Doc_Layer_GetOrder(c, Doc_Layer_GetActive(c)) + 1, pixels.data(), w, h, x, y);
    const int id = Doc_Layer_GetActive(c);
    Doc_RefreshLayers(c);
    Doc_WaitRefreshDone(c);
    return id;
  }
  // One stroke on the active layer between two canvas points.
  void stroke(int x0, int y0, int x1, int y1) {
    const CANVAS_HANDLE c = view->canvas();
    Doc_BeginOneStroke(c);
    for (int i = 0; i <= 20; ++i)
      Doc_StrokeTo(c, view->brush(), 0x0000ff, x0 + (x1 - x0) * i / 20, y0 + (y1 - y0) * i / 20, 1.0f, 0.02f);
    Doc_EndOneStroke(c);
    Doc_RefreshLayers(c);
    Doc_WaitRefreshDone(c);
  }
  Bounds bounds(int id) const {
    Bounds b;
    Doc_GetBoundRect(view->canvas(), id, &b.x, &b.y, &b.w, &b.h);
    return b;
  }
  int activeOrder() const {
    return Doc_Layer_GetOrder(view->canvas(), Doc_Layer_GetActive(view->canvas()));
  }

  RecordingToolHost host;
  ToolScene tool{{1200, 800}, true};
  TouchDriver touches{tool.view()};
  MainView* main = nullptr;
  DrawView* view = nullptr;
};

// A plug-in module with id 2 that counts its runs and stops; one at a time.
struct CountingModuleTwo {
  static inline int runs = 0, stops = 0;
  static SK_PLUGIN_MODULE record() {
    runs = stops = 0;
    SK_PLUGIN_MODULE module;
    module.pfnCreate = [](void*, void*) -> void* { return reinterpret_cast<void*>(1); };
    module.pfnRelease = [](void*) { return 0; };
    module.pfnRun = [](void*) { return ++runs, 0; };
    module.pfnStop = [](void*) { return ++stops, 0; };
    module.pfnIsActive = [](void*) { return 1; };
    module.pfnGetPluginID = [](void*) { return 2; };
    return module;
  }
};

}  // namespace tooltest
