#pragma once
// A canvas on a fresh document file in a private folder, on an EGL surfaceless window, with the
// host callback counted, a round brush, and helpers that read the event log and layer pixels.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Corvelapi.h"
#include "Database.h"
#include "EglWindow.h"
#include "ImageLayer.h"
#include "PaintCanvas.h"
#include "TempDir.h"
#include "TextLayer.h"
#include "TimeLimits.h"

namespace canvasfix {

inline constexpr int kCanvasSide = 256;

// Calls of the host callback with (1, 0), from any thread.
inline std::atomic<int> g_redraws{0};
inline std::atomic<int> g_callbacks{0};
inline int CountingCallback(int code, int value) {
  g_callbacks.fetch_add(1);
  if (code == 1 && value == 0) g_redraws.fetch_add(1);
  return 0;
}

// A round brush read from a setting text of its own.
class Brush {
 public:
  Brush(const test::TempDir& dir, double radius) {
    const auto path = dir / ("round" + std::to_string(int(radius)) + ".bru");
    if (FILE* f = std::fopen(path.c_str(), "w")) {
      std::fprintf(f, "opaque 1\nopaque_multiply 1\nhardness 0.9\ndabs_per_actual_radius 2\n"
                      "radius_logarithmic %f\n", std::log(radius));
      std::fclose(f);
    }
    m_brush = CR_CreateBrush(nullptr, path.c_str());
  }
  ~Brush() { CR_DestroyBrush(nullptr, m_brush); }
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;
  CR_HBRUSH get() const { return m_brush; }

 private:
  CR_HBRUSH m_brush = nullptr;
};

// Every logged event, oldest first.
inline std::vector<myeventinfo> Events(CPaintCanvas& canvas) {
  std::vector<myeventinfo> events;
  const int newest = canvas.GetDatabase()->GetMaxEventIndex();
  for (int index = 1; index <= newest; ++index) {
    myeventinfo event;
    if (canvas.GetDatabase()->GetNextEventInfo(event, index - 1, false) > 0)
      events.push_back(event);
  }
  return events;
}

// Events from an index on.
inline std::vector<myeventinfo> EventsFrom(CPaintCanvas& canvas, int first) {
  std::vector<myeventinfo> out;
  for (const myeventinfo& e : Events(canvas))
    if (e.EventIndex >= first) out.push_back(e);
  return out;
}

// A layer-space rectangle read back as RGBA (rows bottom-up), zeros where nothing is stored.
inline std::vector<std::uint8_t> ReadLayer(CPaintCanvas& canvas, int id, LayerRect rect) {
  std::vector<std::uint8_t> pixels(std::size_t(rect.w) * rect.h * 4, 0);
  canvas.Layer_CopyToContinuousMemory(id, rect, pixels.data());
  return pixels;
}

inline bool AllZero(const std::vector<std::uint8_t>& pixels) {
  for (std::uint8_t b : pixels)
    if (b) return false;
  return true;
}

// width × height pixels of one premultiplied colour.
inline std::vector<std::uint8_t> Solid(int width, int height, std::uint32_t rgba) {
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = std::uint8_t(rgba >> 24);
    pixels[i + 1] = std::uint8_t(rgba >> 16);
    pixels[i + 2] = std::uint8_t(rgba >> 8);
    pixels[i + 3] = std::uint8_t(rgba);
  }
  return pixels;
}

// What an image layer shows: its picture's pixels; empty for any other layer.
inline std::vector<std::uint8_t> Picture(CPaintCanvas& canvas, int id) {
  const auto* layer = dynamic_cast<const CImageLayer*>(canvas.Layer_Find(id));
  if (!layer || layer->GetImage().IsEmpty()) return {};
  const CCRImage& image = layer->GetImage();
  return {image.GetPixels(), image.GetPixels() + std::size_t(image.GetWidth()) * image.GetHeight() * 4};
}

inline std::uint64_t Hash(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Everything the user could see of the document, one line a layer: its row, its text or its
// cells within area, and an image layer's picture.
inline std::string Snapshot(CPaintCanvas& c, LayerRect area = {-192, -192, 448, 448}) {
  std::ostringstream out;
  for (int position = 0;; ++position) {
    const int id = c.Layer_GetIDByOrder(position);
    if (id < 0) break;
    CVirtualLayer* layer = c.Layer_Find(id);
    int x = 0, y = 0;
    layer->GetOffset(&x, &y);
    const LayerRect b = layer->GetBounds();
    out << id << " type " << layer->GetLayerType() << " order " << layer->GetOrder() << " visible "
        << layer->IsVisible() << " alpha " << layer->GetAlpha() << "/"
        << layer->GetCommittedAlpha() << " active " << layer->IsActive() << " offset " << x << ","
        << y << " bounds " << b.x << "," << b.y << "," << b.w << "," << b.h;
    if (layer->GetLayerType() == kLayerTypeText) {
      std::string font;
      int size = 0, encoding = 0;
      c.Text_GetFont(id, &font, &size, &encoding);
      out << " text '" << c.Text_GetText(id) << "' font " << font << " " << size << " "
          << encoding << " format " << CDatabase::EncodeTextFormat(*c.Text_GetFormat(id));
    } else {
      out << " pixels " << Hash(ReadLayer(c, id, area));
    }
    if (layer->GetLayerType() == kLayerTypeImage) out << " picture " << Hash(Picture(c, id));
    out << "\n";
  }
  return out.str();
}

// Runs refresh steps until the display is done (or a hang's limit passes); the display states seen.
inline std::vector<int> RefreshUntilDone(CPaintCanvas& canvas) {
  std::vector<int> states;
  const auto deadline = std::chrono::steady_clock::now() + test::kHangLimit;
  while (canvas.GetDisplayState() != kDisplayDone && std::chrono::steady_clock::now() < deadline) {
    canvas.RefreshDisplay();
    states.push_back(canvas.GetDisplayState());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return states;
}

}  // namespace canvasfix

class CanvasTest : public testing::Test {
 protected:
  CanvasTest() = default;
  // A canvas of side × side pixels on a window of windowW × windowH points.
  CanvasTest(int side, int windowW, int windowH) : side(side), window(windowW, windowH) {}

  void SetUp() override {
    ASSERT_TRUE(window.ok()) << window.error();
    canvasfix::g_redraws = 0;
    canvasfix::g_callbacks = 0;
    canvas = Open();
  }
  void TearDown() override { canvas.reset(); }

  std::unique_ptr<CPaintCanvas> Open() {
    return std::make_unique<CPaintCanvas>(path, -side / 2, -side / 2, side, side,
                                          canvasfix::CountingCallback, side, side);
  }
  void Reopen() {
    canvas.reset();
    canvas = Open();
  }

  // A stroke on the active layer through the points, as the facade gives it.
  void Stroke(std::initializer_list<std::pair<int, int>> points) {
    canvas->SetRecordMode(1);
    canvas->BeginOneStroke();
    for (auto [x, y] : points) canvas->StrokeTo(brush.get(), 0x0000ff, x, y, 1.0f, 0.01f, nullptr);
    canvas->EndOneStroke();
  }
  // A horizontal stroke of n points from (x, y), one pixel apart.
  void Line(int x, int y, int n) {
    canvas->SetRecordMode(1);
    canvas->BeginOneStroke();
    for (int i = 0; i < n; ++i)
      canvas->StrokeTo(brush.get(), 0x0000ff, x + i, y, 1.0f, 0.01f, nullptr);
    canvas->EndOneStroke();
  }

  int side = canvasfix::kCanvasSide;
  test::TempDir dir;
  test::EglWindow window{64, 64};
  std::string path = (dir / "doc.skdb").string();
  canvasfix::Brush brush{dir, 4.0};
  std::unique_ptr<CPaintCanvas> canvas;
};
