// One table of hostile inputs: each is refused, or used safely, within a second and 100 MB.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Brush.h"
#include "Corvelapi.h"
#include "ImageDecoder.h"
#include "PackageFixture.h"
#include "TempDir.h"
#include "RecordingSurface.h"
#include "TileStore.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRegressions = TAMLIVO_FUZZ_REGRESSIONS;

#ifdef TAMLIVO_SANITIZED_BUILD
constexpr double kSecondsAllowed = 10.0;  // sanitizers run several times slower
#else
constexpr double kSecondsAllowed = 1.0;
#endif
constexpr long kKilobytesAllowed = 100 * 1024;

std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct HostileCase {
  const char* name;
  std::function<void()> run;  // asserts what the input must give
};

void refusedPicture(const char* file) {
  const fs::path path = kRegressions / "image" / file;
  ASSERT_TRUE(fs::is_regular_file(path)) << path;
  imageio::Image image;
  EXPECT_FALSE(imageio::decodeImage(readBytes(path), file, image));
  EXPECT_FALSE(imageio::readImage(path.string(), image));
  int width = 0, height = 0;
  EXPECT_FALSE(imageio::readImageSize(path.string(), width, height));
}

// A brush file from the regressions, stroked through the flat interface over 100 points on
// in-memory tiles.
void strokeBrushFile(const char* file) {
  const fs::path path = kRegressions / "brush_text" / file;
  ASSERT_TRUE(fs::is_regular_file(path)) << path;
  brushtest::TileStore tiles;
  CR_HCANVAS canvas = CR_CreateCanvas();
  CR_SetTileProvider(canvas, &tiles);
  CR_HBRUSH brush = CR_CreateBrush(canvas, path.c_str());
  ASSERT_NE(brush, nullptr);
  for (int i = 0; i < 100; ++i) CR_StrokeTo(canvas, brush, 0x0000ff, 10 + 3 * i, 20 + i, 0.8f, 0.01f);
  CR_StrokeTo(canvas, brush, 0x0000ff, 0, 0, 0.0f, -1.0f);
  EXPECT_FALSE(tiles.all_zero());  // the brush still paints
  CR_DestroyBrush(canvas, brush);
  CR_DestroyCanvas(canvas);
}

// The smallest dabs at the densest spacing over a jump across the largest canvas: one step is cut
// at the cap and the brush still arrives at the point.
void hugeJumpIsCapped() {
  corvel::Brush brush;
  brush.set_base_value(corvel::BRUSH_OPAQUE, 1);
  brush.set_base_value(corvel::BRUSH_HARDNESS, 1);
  brush.set_base_value(corvel::BRUSH_RADIUS_LOGARITHMIC, -1e30f);
  brush.set_base_value(corvel::BRUSH_DABS_PER_ACTUAL_RADIUS, 1e30f);
  brush.set_base_value(corvel::BRUSH_DABS_PER_BASIC_RADIUS, 1e30f);
  EXPECT_EQ(brush.get_base_value(corvel::BRUSH_DABS_PER_ACTUAL_RADIUS),
            corvel::brush_setting_range(corvel::BRUSH_DABS_PER_ACTUAL_RADIUS).max);
  brushtest::RecordingSurface surface;
  brush.stroke_to(&surface, 0, 0, 1, 0.01);
  surface.dabs.clear();
  brush.stroke_to(&surface, 16384, 16384, 1, 0.01);
  EXPECT_EQ(surface.dabs.size(), std::size_t(corvel::Brush::kMaxDabsPerStep));
  EXPECT_EQ(brush.state().x, 16384.0f);
}

// A package whose key file holds another well-formed key: refused at once, none left open.
void wrongPackageKey() {
  test::TempDir dir;
  const std::string path = dir / "brushes.dat";
  ASSERT_TRUE(brushtest::write_package(
      path, {{"secret.bru", "hardness 0.25\n", true}, {"open.bru", "opaque 0.5\n"}},
      "Right-Package-01"));
  brushtest::write_bytes(dir / "brushes.key", "Wrong-Package-01\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(CR_Init(path.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Brush package key " + (dir / "brushes.key").string() +
                                                        " does not open " + path + "\n");
  EXPECT_EQ(CR_CreateBrushFromPackage(nullptr, "open.bru"), nullptr);
  // The right key still opens it.
  brushtest::write_bytes(dir / "brushes.key", "Right-Package-01\n");
  EXPECT_EQ(CR_Init(path.c_str()), 1);
  CR_HBRUSH secret = CR_CreateBrushFromPackage(nullptr, "secret.bru");
  ASSERT_NE(secret, nullptr);
  CR_DestroyBrush(nullptr, secret);
  CR_Uninit();
}

const HostileCase kCases[] = {
    {"TiffWithRepeatedWidth", [] { refusedPicture("tiff_repeated_width.tif"); }},
    {"ExrAttributeBeyondFile", [] { refusedPicture("exr_huge_attribute.exr"); }},
    {"PngHeaderClaiming16384SquaredDeep", [] { refusedPicture("png_16384_deep.png"); }},
    {"BrushWithDabsPerSecond1e30", [] { strokeBrushFile("dabs_per_second_1e30.bru"); }},
    {"BrushWithDabsPerRadius1e30", [] { strokeBrushFile("dabs_per_radius_1e30.bru"); }},
    {"StrokeStepOverHugeJumpIsCapped", hugeJumpIsCapped},
    {"WrongPackageKey", wrongPackageKey},
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, RefusedOrUsedWithinBounds) {
  const long before = peakKilobytes();
  const auto start = std::chrono::steady_clock::now();
  GetParam().run();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, kSecondsAllowed);
  EXPECT_LT(peakKilobytes() - before, kKilobytesAllowed);
  RecordProperty("seconds", std::to_string(seconds));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
