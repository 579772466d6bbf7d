// One table of hostile inputs: each is refused, or used safely, within a second of CPU time and
// 100 MB.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Brush.h"
#include "BrushText.h"
#include "BrushPackageFile.h"
#include "Corvelapi.h"
#include "DocumentTestFiles.h"
#include "EglWindow.h"
#include "ImageDecoder.h"
#include "InProcessDecoder.h"
#include "PackageFixture.h"
#include "TempDir.h"
#include "TimeLimits.h"
#include "RecordingSurface.h"
#include "docapi.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRegressions = TAMLIVO_FUZZ_REGRESSIONS;

#ifdef TAMLIVO_SANITIZED_BUILD
constexpr double kCpuSecondsAllowed = 10.0;  // sanitizers run several times slower
#else
constexpr double kCpuSecondsAllowed = 1.0;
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

// CPU time spent so far by every thread of this process and by its children waited for: the
// hostile work is CPU-bound, and unlike the wall clock this does not grow while other programs
// have the cores.
double cpuSeconds() {
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
  return std::chrono::duration<double>(test::processCpuTime()).count() + seconds(children.ru_utime) +
         seconds(children.ru_stime);
}

// Runs the work that meets the hostile input, and asserts it stays within the CPU time and memory
// allowed (set-up such as a GL window or a source document is not counted).
void withinBounds(const std::function<void()>& work) {
  const long before = peakKilobytes();
  const double start = cpuSeconds();
  work();
  EXPECT_LT(cpuSeconds() - start, kCpuSecondsAllowed);
  EXPECT_LT(peakKilobytes() - before, kKilobytesAllowed);
}

struct HostileCase {
  const char* name;
  std::function<void()> run;  // asserts what the input must give, bounding its hostile part
};

void refusedPicture(const char* file) {
  const fs::path path = kRegressions / "image" / file;
  ASSERT_TRUE(fs::is_regular_file(path)) << path;
  const auto bytes = readBytes(path);
  withinBounds([&] {
    imageio::Image image;
    EXPECT_FALSE(imageio::decodeImage(bytes, file, image));
    EXPECT_FALSE(imageio::readImage(path.string(), image));
    int width = 0, height = 0;
    EXPECT_FALSE(imageio::readImageSize(path.string(), width, height));
  });
}

// A brush file from the regressions, read as the engine reads setting files and stroked over
// 100 points: it still paints, and quickly.
void strokeBrushFile(const char* file) {
  const fs::path path = kRegressions / "brush_text" / file;
  ASSERT_TRUE(fs::is_regular_file(path)) << path;
  corvel::Brush brush;
  ASSERT_EQ(corvel::LoadBrushSettingFromFile(path.c_str(), &brush), 0);
  brushtest::RecordingSurface surface;
  withinBounds([&] {
    brush.stroke_to(&surface, 10, 20, 0.8f, 5.1);
    for (int i = 0; i < 100; ++i) brush.stroke_to(&surface, 10.0f + 3 * i, 20.0f + i, 0.8f, 0.01);
  });
  EXPECT_GT(surface.dabs.size(), 100u);
  EXPECT_LE(surface.dabs.size(), 100u * corvel::Brush::kMaxDabsPerStep);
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
  withinBounds([&] { brush.stroke_to(&surface, 16384, 16384, 1, 0.01); });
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
  // In a child that ends without a leak check: libzip keeps memory of its own when decrypting
  // with a wrong key fails (scripts/lsan.supp).
  withinBounds([&] {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) _exit(CR_Init(path.c_str()) == 0 ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "CR_Init did not give 0";
  });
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

int Quiet(int, int) { return 0; }

// Documents open on a GL window of their own; the canvas makes its display textures at once.
// A first document opened and closed loads the GL driver and its shaders outside the bounds.
struct DocumentWindow {
  DocumentWindow() {
    if (!window.ok()) return;
    CANVAS_HANDLE warm = Doc_CreateWithSize((dir / "warm.skdb").c_str(), Quiet, -128, -128, 256,
                                            256, 256, 256);
    if (warm) Doc_Destroy(warm);
  }
  test::EglWindow window{64, 64};
  test::TempDir dir;
};

// A stored document that must be refused: the reason is named, and the file, with every valid
// stroke in it, stays byte for byte as it was.
void refusedDocument(const char* file, const std::string& reason) {
  DocumentWindow gl;
  ASSERT_TRUE(gl.window.ok()) << gl.window.error();
  test::TempDir dir;
  const fs::path path = dir / "doc.skdb";
  fs::copy_file(kRegressions / "document" / file, path);
  const auto before = readBytes(path);
  testing::internal::CaptureStdout();
  CANVAS_HANDLE doc = nullptr;
  withinBounds([&] { doc = Doc_CreateWithSize(path.c_str(), Quiet, -128, -128, 256, 256, 256, 256); });
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(doc, nullptr);
  if (doc) Doc_Destroy(doc);
  EXPECT_NE(said.find("Doc_CreateWithSize: document file cannot be opened: " + reason + "\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(readBytes(path), before);
  EXPECT_FALSE(fs::exists(path.string() + "-journal"));
}

std::function<void()> refused(const char* file, const char* what) {
  return [=] { refusedDocument(file, std::string("The document is damaged: ") + what); };
}

// A stored document whose event values cannot become integers as they stand: it opens and plays
// back (every event's values converted) without undefined behaviour, and stays as it was.
void openedDocument(const char* file) {
  DocumentWindow gl;
  ASSERT_TRUE(gl.window.ok()) << gl.window.error();
  test::TempDir dir;
  const fs::path path = dir / "doc.skdb";
  fs::copy_file(kRegressions / "document" / file, path);
  const auto before = readBytes(path);
  withinBounds([&] {
    CANVAS_HANDLE doc = Doc_CreateWithSize(path.c_str(), Quiet, -128, -128, 256, 256, 256, 256);
    ASSERT_NE(doc, nullptr);
    Doc_Destroy(doc);
  });
  EXPECT_EQ(readBytes(path), before);
  PLAYBACK_HANDLE play = Doc_Play_Create((dir / "scratch.skdb").c_str(), path.c_str(), Quiet);
  ASSERT_NE(play, nullptr);
  const int events = Doc_Play_GetEventCount(play);
  EXPECT_GE(events, 3);
  for (int i = 0; i < events; ++i) {
    int rc = 0;
    withinBounds([&] { rc = Doc_Play_Step(play, 1); });
    if (rc < 0) break;
  }
  Doc_Play_Destroy(play);
  EXPECT_EQ(readBytes(path), before);
}

// A document whose brush event sets dabs_per_second to 1e9 plays back quickly, step by step.
void playbackWithHugeBrushSetting() {
  DocumentWindow gl;
  ASSERT_TRUE(gl.window.ok()) << gl.window.error();
  test::TempDir dir;
  const std::string package = test::WriteBrushPackage(
      dir / "brushes.dat", "flat.bru",
      "opaque 1\nopaque_multiply 1\nhardness 0.9\ndabs_per_actual_radius 2\nradius_logarithmic 1.4\n");
  ASSERT_EQ(CR_Init(package.c_str()), 1);
  const std::string source = dir / "source.skdb";
  CANVAS_HANDLE doc = Doc_CreateWithSize(source.c_str(), Quiet, -128, -128, 256, 256, 256, 256);
  ASSERT_NE(doc, nullptr);
  CR_HBRUSH brush = Doc_Brush_CreateFromPackage(doc, "flat.bru");
  ASSERT_NE(brush, nullptr);
  Doc_Brush_SetParam(doc, brush, corvel::BRUSH_DABS_PER_SECOND, 1.0f);
  Doc_BeginOneStroke(doc);
  for (int i = 0; i < 20; ++i) Doc_StrokeTo(doc, brush, 0x3060ff, -40 + 3 * i, 0, 1.0f, 0.01f);
  Doc_EndOneStroke(doc);
  Doc_Brush_Destroy(doc, brush);
  Doc_Destroy(doc);
  {
    docfix::RawDb raw(source);
    raw.exec("UPDATE EventDataInfo SET Para2 = 1e9 WHERE EventClass = 8");
  }
  PLAYBACK_HANDLE play = Doc_Play_Create((dir / "scratch.skdb").c_str(), source.c_str(), Quiet);
  ASSERT_NE(play, nullptr);
  const int events = Doc_Play_GetEventCount(play);
  EXPECT_GT(events, 20);
  for (int i = 0; i < events; ++i) {
    int rc = 0;
    withinBounds([&] { rc = Doc_Play_Step(play, 1); });
    if (rc < 0) break;
  }
  Doc_Play_Destroy(play);
  CR_Uninit();
}

// What the work writes to standard error, in bytes.
long stderrBytesOf(const std::function<void()>& work) {
  std::fflush(stderr);
  FILE* sink = std::tmpfile();
  const int saved = dup(2);
  dup2(fileno(sink), 2);
  work();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  const long written = lseek(fileno(sink), 0, SEEK_END);
  std::fclose(sink);
  return written;
}

// Decodes the bytes within bounds and gives what the decoder wrote to standard error, in bytes.
long quietDecode(const std::vector<std::uint8_t>& bytes, const char* name, imageio::Image& image, bool& decoded) {
  long written = 0;
  withinBounds([&] { written = stderrBytesOf([&] { decoded = imageio::decodeImage(bytes, name, image); }); });
  return written;
}

// A picture that makes the codec complain once per packet read: decoded or refused, within
// bounds, and without flooding the terminal.
void quietPicture(const char* file) {
  const auto bytes = readBytes(kRegressions / "image" / file);
  ASSERT_FALSE(bytes.empty()) << file;
  imageio::Image image;
  bool decoded = false;
  EXPECT_LT(quietDecode(bytes, file, image, decoded), 4096);
}

void putBe32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int shift = 24; shift >= 0; shift -= 8) v.push_back(std::uint8_t(x >> shift));
}

void putPngChunk(std::vector<std::uint8_t>& v, const char* type, const std::vector<std::uint8_t>& data,
                 std::uint32_t crcChange = 0) {
  putBe32(v, std::uint32_t(data.size()));
  const std::size_t start = v.size();
  v.insert(v.end(), type, type + 4);
  v.insert(v.end(), data.begin(), data.end());
  putBe32(v, std::uint32_t(crc32(0, v.data() + start, uInt(v.size() - start))) ^ crcChange);
}

using Bytes = std::vector<std::uint8_t>;

// A 2 x 1 PNG, red and blue, with the chunks the functions add before and after its pixels.
Bytes redAndBluePng(const std::function<void(Bytes&)>& before, const std::function<void(Bytes&)>& after = {}) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  putBe32(header, 2);
  putBe32(header, 1);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  putPngChunk(png, "IHDR", header);
  before(png);
  const std::uint8_t row[] = {0, 255, 0, 0, 0, 0, 255};  // filter byte, then the two pixels
  Bytes pixels(compressBound(sizeof row));
  uLongf size = uLongf(pixels.size());
  compress(pixels.data(), &size, row, sizeof row);
  pixels.resize(size);
  putPngChunk(png, "IDAT", pixels);
  if (after) after(png);
  putPngChunk(png, "IEND", {});
  return png;
}

// Text chunks before the pixels that all fail their CRC: libpng warns of each, a line apiece. An
// intact tRNS after them makes the blue transparent. 7.5 MB of them: the picture still decodes,
// with its transparency, and quietly.
void pngWithManyDamagedChunks() {
  const Bytes png = redAndBluePng([](Bytes& v) {
    const Bytes text = {'a', 0, 'b'};
    for (int i = 0; i < 500000; ++i) putPngChunk(v, "tEXt", text, 1);
    putPngChunk(v, "tRNS", {0, 0, 0, 0, 0, 255});
  });
  imageio::Image image;
  bool decoded = false;
  EXPECT_LT(quietDecode(png, "damaged.png", image, decoded), 4096);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(image.rgba, (Bytes{255, 0, 0, 255, 0, 0, 255, 0}));
}

// An orientation after the pixels, then 500,000 empty image data chunks (6 MB): libpng warned of
// each as one too many, on standard error. Nothing after the pixels changes them.
void pngWithEmptyImageDataAfterItsExif() {
  const Bytes png = redAndBluePng([](Bytes&) {}, [](Bytes& v) {
    putPngChunk(v, "eXIf", {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 500000; ++i) putPngChunk(v, "IDAT", {});
  });
  imageio::Image image;
  bool decoded = false;
  EXPECT_LT(quietDecode(png, "idats.png", image, decoded), 4096);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(image.rgba, (Bytes{255, 0, 0, 255, 0, 0, 255, 255}));
}

// 500,000 transparency chunks before the pixels, each a warning past the first: refused as
// damaged long before the last, and quietly.
void pngWithRepeatedTransparency() {
  const Bytes png = redAndBluePng([](Bytes& v) {
    for (int i = 0; i < 500000; ++i) putPngChunk(v, "tRNS", {0, 0, 0, 0, 0, 255});
  });
  imageio::Image image;
  bool decoded = true;
  EXPECT_LT(quietDecode(png, "repeated.png", image, decoded), 4096);
  EXPECT_FALSE(decoded);
}

// Each repeated transparency chunk draws one warning. A file may draw 100 and still decode, with
// its transparency; one more is refused as damaged.
void pngWithRepeatedTransparencyWarnings(int warnings, bool decodes) {
  const Bytes png = redAndBluePng([&](Bytes& v) {
    for (int i = 0; i <= warnings; ++i) putPngChunk(v, "tRNS", {0, 0, 0, 0, 0, 255});
  });
  imageio::Image image;
  bool decoded = !decodes;
  quietDecode(png, "repeated.png", image, decoded);
  ASSERT_EQ(decoded, decodes);
  if (decodes) EXPECT_EQ(image.rgba, (Bytes{255, 0, 0, 255, 0, 0, 255, 0}));
}

const HostileCase kCases[] = {
    {"TiffWithRepeatedWidth", [] { refusedPicture("tiff_repeated_width.tif"); }},
    // A 16 x 16 picture in one tile of 16384 x 16384: the codecs take memory for the whole tile.
    {"TiffTileOf16384SquaredOn16x16", [] { refusedPicture("tiff_tile_16384_on_16x16.tif"); }},
    {"ExrAttributeBeyondFile", [] { refusedPicture("exr_huge_attribute.exr"); }},
    {"ExrAttributeSizeOffItsType", [] { refusedPicture("exr_attribute_size_off_its_type.exr"); }},
    {"PngHeaderClaiming16384SquaredDeep", [] { refusedPicture("png_16384_deep.png"); }},
    {"ProgressiveJpeg2048SquaredWith3000Scans", [] { refusedPicture("jpeg_3000_scans.jpg"); }},
    {"Jpeg2000With63544QualityLayers", [] { quietPicture("jp2_63544_layers.jp2"); }},
    {"PngWith500000DamagedTextChunks", pngWithManyDamagedChunks},
    {"PngWith500000EmptyImageDataChunksAfterItsExif", pngWithEmptyImageDataAfterItsExif},
    {"PngWith500000RepeatedTransparencyChunks", pngWithRepeatedTransparency},
    {"PngDrawing100Warnings", [] { pngWithRepeatedTransparencyWarnings(100, true); }},
    {"PngDrawing101Warnings", [] { pngWithRepeatedTransparencyWarnings(101, false); }},
    {"BrushWithDabsPerSecond1e30", [] { strokeBrushFile("dabs_per_second_1e30.bru"); }},
    {"BrushWithDabsPerRadius1e30", [] { strokeBrushFile("dabs_per_radius_1e30.bru"); }},
    {"StrokeStepOverHugeJumpIsCapped", hugeJumpIsCapped},
    {"WrongPackageKey", wrongPackageKey},
    {"AnotherProgramsDatabase", [] { refusedDocument("another_program.sqlite", "not a painting document"); }},
    {"StrokeId2e31", refused("stroke_id_2e31.skdb", "a cell's stroke id out of range")},
    {"StrokeIdAsText", refused("stroke_id_as_text.skdb", "a cell's stroke id out of range")},
    {"OldFormatStrokeId2e31", refused("old_format_stroke_id_2e31.skdb", "a cell's stroke id out of range")},
    {"EventIndex2e31", refused("event_index_2e31.skdb", "an event index out of range")},
    {"CellPosition2e31", refused("cell_position_2e31.skdb", "a cell's column out of range")},
    {"LayerOffsetNear2e31", refused("offset_near_2e31.skdb", "a layer's offset out of range")},
    {"TextLayerBoundsNear2e31", refused("text_bounds_near_2e31.skdb", "a layer's bounds out of range")},
    {"PictureLayer16384Squared", refused("picture_layer_16384.skdb", "a picture layer is larger than its cells")},
    {"FontSize1e30", [] { openedDocument("font_size_1e30.skdb"); }},
    {"EventValueInfinite", [] { openedDocument("event_value_infinite.skdb"); }},
    {"PlaybackWithDabsPerSecond1e9", playbackWithHugeBrushSetting},
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, RefusedOrUsedWithinBounds) { GetParam().run(); }

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
