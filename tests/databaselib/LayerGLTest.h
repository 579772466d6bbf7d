#pragma once
// Raster layers on a real document file and a real GL context: an EGL surfaceless window with
// its render context, and a token canvas current in the shared registry for the fixture's life. Layers are made and
// destroyed inside each test, while both are current.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "Database.h"
#include "DisplayTexture.h"
#include "EglWindow.h"
#include "PaintLayer.h"
#include "SKContextInfo.h"
#include "TempDir.h"

namespace layerfix {

// Loader events as the canvas would forward them: (code a, code b, on the test's thread).
class EventLog {
 public:
  static void Record(int, int a, int b, void* self) {
    auto* log = static_cast<EventLog*>(self);
    std::lock_guard lock(log->m_mutex);
    log->m_events.emplace_back(a, b, std::this_thread::get_id() == log->m_owner);
  }
  std::vector<std::tuple<int, int, bool>> events() {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  bool has(int a, int b) {
    for (auto [x, y, own] : events())
      if (x == a && y == b) return true;
    return false;
  }

 private:
  std::mutex m_mutex;
  std::thread::id m_owner = std::this_thread::get_id();
  std::vector<std::tuple<int, int, bool>> m_events;
};

// A brush-engine brush read from a setting text written into dir; destroyed with the object.
class TestBrush {
 public:
  TestBrush(const test::TempDir& dir, double radius, const char* extra = "") {
    const auto path = dir / ("brush" + std::to_string(s_count++) + ".bru");
    if (FILE* f = std::fopen(path.c_str(), "w")) {
      std::fprintf(f, "opaque 1\nopaque_multiply 1\nhardness 0.9\ndabs_per_actual_radius 2\nradius_logarithmic %f\n%s",
                   std::log(radius), extra);
      std::fclose(f);
    }
    m_brush = CR_CreateBrush(nullptr, path.c_str());
  }
  ~TestBrush() { CR_DestroyBrush(nullptr, m_brush); }
  TestBrush(const TestBrush&) = delete;
  TestBrush& operator=(const TestBrush&) = delete;
  CR_HBRUSH get() const { return m_brush; }

 private:
  static inline int s_count = 0;
  CR_HBRUSH m_brush = nullptr;
};

inline sk_layer_info LayerRow(int id, int type, bool active, int offsetX = 0, int offsetY = 0) {
  sk_layer_info info;
  info.layerID = id;
  info.layerType = type;
  info.dOrder = id;
  info.bVisible = 1;
  info.nAlpha = 255;
  info.bActive = active ? 1 : 0;
  info.nOffsetX = offsetX;
  info.nOffsetY = offsetY;
  return info;
}

// A cell of one colour.
inline CellBytes SolidCell(std::array<std::uint8_t, 4> rgba) {
  CellBytes cell;
  for (int p = 0; p < kCellBytes; p += 4) std::copy(rgba.begin(), rgba.end(), cell.begin() + p);
  return cell;
}

// A texture read back with rows turned so that row 0 is the top.
class Picture {
 public:
  explicit Picture(CDisplayTexture& texture)
      : m_width(texture.GetWidth()), m_height(texture.GetHeight()),
        m_pixels(std::size_t(m_width) * m_height * 4) {
    EXPECT_EQ(texture.ReadPixels(m_pixels.data(), nullptr), 0);
  }
  std::array<std::uint8_t, 4> at(int x, int y) const {
    const std::uint8_t* p = &m_pixels[(std::size_t(m_height - 1 - y) * m_width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  const std::vector<std::uint8_t>& raw() const { return m_pixels; }

 private:
  int m_width, m_height;
  std::vector<std::uint8_t> m_pixels;
};

// Polls until the layer reports the end of its load; the number of 5s and the last result.
inline int PollUntilLoaded(CVirtualLayer& layer, CDisplayTexture* display, int* fives = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int result = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    result = layer.UpdateInfoToTexture(display);
    if (result == kLayerLoadApplied) {
      if (fives) ++*fives;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return result;
}

inline bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace layerfix

class LayerGL : public testing::Test {
 protected:
  LayerGL() : db((dir / "doc.skdb").string()) {}

  void SetUp() override {
    ASSERT_TRUE(window.ok()) << window.error();
    ASSERT_TRUE(db.IsOpen());
    CSKContextInfo::GetInstance()->SetCurrentCanvas(&m_token);
  }
  void TearDown() override { CSKContextInfo::GetInstance()->RemoveCanvas(&m_token); }

  void storeCell(int stroke, int x, int y, const CellBytes& cell, int layer) {
    db.AddCellToQueue(cell.data(), x, y, stroke, layer);
  }

  test::TempDir dir;
  test::EglWindow window{64, 64};
  CDatabase db;
  layerfix::EventLog events;

 private:
  int m_token = 0;
};
