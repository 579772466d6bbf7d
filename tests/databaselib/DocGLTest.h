#pragma once
// A stand-in window with its GL context and a canvas owner current in the shared registry. The
// test's textures and filters go before TearDown, which removes the owner and checks that the
// registry holds nothing more while the context still lives.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "CTexture2d.h"
#include "DisplayTexture.h"
#include "EglWindow.h"
#include "RenderContext.h"
#include "SKContextInfo.h"

class DocGLTest : public ::testing::Test {
 protected:
  static constexpr int kWindowWidth = 200;
  static constexpr int kWindowHeight = 100;

  explicit DocGLTest(int windowWidth = kWindowWidth, int windowHeight = kWindowHeight)
      : window{windowWidth, windowHeight} {}

  void SetUp() override {
    ASSERT_TRUE(window.ok()) << window.error();
    CSKContextInfo::GetInstance()->SetCurrentCanvas(&m_owner);
  }

  void TearDown() override {
    CSKContextInfo* registry = CSKContextInfo::GetInstance();
    registry->RemoveCanvas(&m_owner);
    EXPECT_EQ(registry->GetObjectCount(), 0u);
    EXPECT_EQ(registry->GetCanvasCount(), 0u);
  }


 public:
  // w × h pixels of one premultiplied colour.
  static std::vector<uint8_t> solid(int w, int h, std::array<uint8_t, 4> rgba) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) std::copy(rgba.begin(), rgba.end(), px.begin() + i);
    return px;
  }

  static std::vector<uint8_t> read(CDisplayTexture& target) {
    std::vector<uint8_t> px(size_t(target.GetWidth()) * target.GetHeight() * 4);
    EXPECT_EQ(target.ReadPixels(px.data(), nullptr), 0);
    return px;
  }

  static std::array<uint8_t, 4> pixelAt(const std::vector<uint8_t>& px, int width, int x, int y) {
    const uint8_t* p = &px[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }


 protected:
  test::EglWindow window;

 private:
  int m_owner = 0;
};
