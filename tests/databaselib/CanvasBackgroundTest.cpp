/*
 * Checks a paint canvas's background picture and ratio, its temporary sign, and its layer filter
 * and preview-transform calls, all through the CanvasTest fixture's canvas and temporary
 * directory. Helpers write blue PNGs with OpenCV, read single pixels of the background's display
 * texture, and pick events of one class out of the canvas's log. Most tests therefore check both
 * what is shown and what was logged for undo and redo. A parameterised suite swaps the file a
 * document names for large or misleading files, reopens the document and uses a per-thread byte
 * counter to show that the reader judges the header instead of reading the whole file. Tests that
 * count log lines capture stdout around the one call under test.
 */
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <sstream>

#include "CanvasFixture.h"
#include "DisplayTexture.h"
#include "SourceFile.h"

namespace {

using CanvasBackground = CanvasTest;
using CanvasOps = CanvasTest;

// The events of a class, oldest first.
std::vector<myeventinfo> EventsOf(CPaintCanvas& canvas, int eventClass) {
  std::vector<myeventinfo> out;
  // Keeps the log's order, so back() is the newest event of the class.
  for (const myeventinfo& e : canvasfix::Events(canvas))
    if (e.EventClass == eventClass) out.push_back(e);
  return out;
}

// A blue PNG of the size; its path.
std::string Picture(const test::TempDir& dir, const std::string& name, int w, int h) {
  const std::string path = (dir / name).string();
  // OpenCV stores channels as BGRA, so 255 in the first channel is blue, which reads back from the
  // texture as kBlue in RGBA order.
  EXPECT_TRUE(cv::imwrite(path, cv::Mat(h, w, CV_8UC4, cv::Scalar(255, 0, 0, 255))));
  return path;
}

// The background texture's pixel at (x, y) from its top-left.
std::array<std::uint8_t, 4> BackgroundPixel(CPaintCanvas& canvas, int x, int y) {
  CDisplayTexture& texture = *canvas.GetBackgroundTexture()->GetDisplayTexture();
  std::array<std::uint8_t, 4> px{};
  // GL rows count from the bottom, so the row is flipped: with a height of 256, y 0 reads row 255.
  const scene::PixelRect rect{x, texture.GetHeight() - 1 - y, 1, 1};
  EXPECT_EQ(texture.ReadPixels(px.data(), &rect), 0);
  return px;
}

// kWhite is the empty paper and kBlue is the colour that Picture writes, as read back in RGBA.
constexpr std::array<std::uint8_t, 4> kWhite = {255, 255, 255, 255}, kBlue = {0, 0, 255, 255};

TEST_F(CanvasBackground, NewDocumentHasNoPicture) {
  // "null" is the name the canvas gives to having no picture.
  EXPECT_EQ(canvas->GetBackground(), "null");
  EXPECT_EQ(canvas->GetBackgroundRatio(), 1.0f);
  EXPECT_EQ(BackgroundPixel(*canvas, 0, 0), kWhite);
}

TEST_F(CanvasBackground, RefusedRatiosAndPicturesLogNothing) {
  const std::string wide = Picture(dir, "wide.png", 40, 20);
  ASSERT_EQ(canvas->SetBackground(wide, false, false, 1), 0);
  canvas->TakeBackgroundPicture(true);
  ASSERT_EQ(canvas->SetBackgroundRatio(2.0f, 1), 0);
  // The log's size before the refused calls, so the test can show that they add no event.
  const size_t events = canvasfix::Events(*canvas).size();
  // Zero, a negative value and NaN are each refused and leave the ratio at 2.
  for (float ratio : {0.0f, -1.0f, std::nanf("")}) {
    EXPECT_EQ(canvas->SetBackgroundRatio(ratio, 1), -1) << ratio;
    EXPECT_EQ(canvas->GetBackgroundRatio(), 2.0f);
  }
  EXPECT_EQ(canvas->SetBackground((dir / "missing.png").string(), false, true, 1), -1);
  EXPECT_EQ(canvas->SetBackground("../x.png", true, true, 1), -1);
  EXPECT_EQ(canvas->GetBackground(), wide);
  EXPECT_EQ(canvasfix::Events(*canvas).size(), events);
  // Still the centred picture at twice its size: 80 × 40 round the origin (texture pixel 128).
  EXPECT_EQ(BackgroundPixel(*canvas, 128 - 39, 128 - 19), kBlue);
  // At ratio 2 the 40 × 20 picture spans columns 88 … 167 (128 − 80 / 2 onward), so column 87 is
  // paper.
  EXPECT_EQ(BackgroundPixel(*canvas, 128 - 41, 128), kWhite);
}

TEST_F(CanvasBackground, ReopenedDocumentShowsTheNewestLoggedPicture) {
  ASSERT_EQ(canvas->SetBackground(Picture(dir, "old.png", 8, 8), false, true, 1), 0);
  const std::string wide = Picture(dir, "wide.png", 40, 20);
  ASSERT_EQ(canvas->SetBackground(wide, false, false, 1), 0);
  ASSERT_EQ(canvas->SetBackgroundRatio(0.5f, 1), 0);
  // The reopened canvas takes its picture and ratio from the log, so the later wide.png wins over
  // old.png.
  Reopen();
  canvas->TakeBackgroundPicture(true);
  EXPECT_EQ(canvas->GetBackground(), wide);
  EXPECT_EQ(canvas->GetBackgroundRatio(), 0.5f);
  EXPECT_EQ(BackgroundPixel(*canvas, 128 - 10, 128 - 5), kBlue);  // 20 × 10 round the origin
  EXPECT_EQ(BackgroundPixel(*canvas, 128 + 9, 128 + 4), kBlue);
  // At ratio 0.5 the picture is 20 × 10 and covers columns 118 … 137, so column 139 is paper.
  EXPECT_EQ(BackgroundPixel(*canvas, 128 + 11, 128), kWhite);
}

TEST_F(CanvasOps, RatioLogsTheCommittedValueBeforeTheDrag) {
  ASSERT_EQ(canvas->SetBackgroundRatio(0.5f, 0), 0);
  // Record mode 0 changes the ratio without logging it, as during a drag.
  EXPECT_TRUE(EventsOf(*canvas, kEventSetBackgroundRatio).empty());
  ASSERT_EQ(canvas->SetBackgroundRatio(0.7f, 1), 0);
  const std::vector<myeventinfo> logged = EventsOf(*canvas, kEventSetBackgroundRatio);
  ASSERT_EQ(logged.size(), 1u);
  // Para2 holds the new ratio and Para3 the last logged one, 1.0, not the unlogged 0.5 from the
  // drag.
  EXPECT_FLOAT_EQ(logged[0].Para2, 0.7f);
  EXPECT_FLOAT_EQ(logged[0].Para3, 1.0f);
}

TEST_F(CanvasOps, NullBackgroundLogsThePreviousName) {
  const std::string picture = Picture(dir, "tile.png", 8, 8);
  ASSERT_EQ(canvas->SetBackground(picture, false, true, 1), 0);
  ASSERT_EQ(canvas->SetBackground("null", false, false, 1), 0);
  const std::vector<myeventinfo> logged = EventsOf(*canvas, kEventSetBackground);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1].FileName, "null");
  // FileNameFrom carries the picture being replaced, while the first event's is empty because
  // there was none before it.
  EXPECT_EQ(logged[1].FileNameFrom, picture);
  EXPECT_EQ(logged[1].Para2, 0.0f);
  EXPECT_EQ(logged[1].Para3, 0.0f);
  EXPECT_EQ(logged[1].Para5, 0.0f);
  EXPECT_EQ(logged[1].Para6, 1.0f);
  EXPECT_EQ(logged[0].FileNameFrom, "");
  EXPECT_EQ(canvas->GetBackground(), "null");
}

TEST_F(CanvasOps, UndoAndRedoOfBackgroundChanges) {
  const std::string first = Picture(dir, "first.png", 8, 8);
  const std::string second = Picture(dir, "second.png", 16, 16);
  ASSERT_EQ(canvas->SetBackground(first, false, true, 1), 0);
  ASSERT_EQ(canvas->SetBackground(second, false, false, 1), 0);
  ASSERT_EQ(canvas->SetBackgroundRatio(0.5f, 1), 0);

  // Undo runs newest first: the ratio, then the second picture.
  canvas->UndoStroke();
  EXPECT_EQ(canvas->GetBackgroundRatio(), 1.0f);
  canvas->UndoStroke();
  EXPECT_EQ(canvas->GetBackground(), first);
  // The tiled flag follows the picture; first.png was set with true as its third argument.
  EXPECT_TRUE(canvas->GetBackgroundTexture()->IsTiled());
  canvas->RedoStroke();
  EXPECT_EQ(canvas->GetBackground(), second);
  EXPECT_FALSE(canvas->GetBackgroundTexture()->IsTiled());
  canvas->RedoStroke();
  EXPECT_EQ(canvas->GetBackgroundRatio(), 0.5f);

  // After an undo, the next logged ratio records the ratio shown before it.
  canvas->UndoStroke();
  canvas->SetRecordMode(1);
  ASSERT_EQ(canvas->SetBackgroundRatio(0.9f, 1), 0);
  const std::vector<myeventinfo> logged = EventsOf(*canvas, kEventSetBackgroundRatio);
  ASSERT_FALSE(logged.empty());
  // Para3 is 1.0, the ratio shown after the undo rather than the undone 0.5, so undoing this event
  // returns to 1.0.
  EXPECT_FLOAT_EQ(logged.back().Para3, 1.0f);
  canvas->UndoStroke();
  EXPECT_EQ(canvas->GetBackgroundRatio(), 1.0f);
}

TEST_F(CanvasOps, UndoOfTheFirstPictureShowsNone) {
  // The oldest events of a document are never undone: log a few before the picture.
  ASSERT_EQ(canvas->SetBackgroundRatio(0.8f, 1), 0);
  ASSERT_EQ(canvas->SetBackgroundRatio(0.9f, 1), 0);
  ASSERT_EQ(canvas->SetBackgroundRatio(1.0f, 1), 0);
  const std::string picture = Picture(dir, "first.png", 8, 8);
  ASSERT_EQ(canvas->SetBackground(picture, false, true, 1), 0);
  // An empty FileNameFrom means no picture came before, which is what the undo below restores.
  ASSERT_EQ(EventsOf(*canvas, kEventSetBackground).back().FileNameFrom, "");

  canvas->UndoStroke();
  EXPECT_EQ(canvas->GetBackground(), "null");
  EXPECT_FALSE(canvas->GetBackgroundTexture()->HasImage());
  EXPECT_EQ(BackgroundPixel(*canvas, 128, 128), kWhite);
  canvas->RedoStroke();
  // Redo is followed by TakeBackgroundPicture before pixels are read, as after every SetBackground
  // here that checks pixels.
  canvas->TakeBackgroundPicture(true);
  EXPECT_EQ(canvas->GetBackground(), picture);
  EXPECT_EQ(BackgroundPixel(*canvas, 128, 128), kBlue);
}

TEST_F(CanvasOps, SignIsHeldUntilHidden) {
  const skpoint corners[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  canvas->SetTempSign(true, corners, {9, 10}, 5);
  EXPECT_TRUE(canvas->GetTempSign().IsShown());
  EXPECT_EQ(canvas->GetTempSign().GetHandleID(), 5);
  // GetPoints holds the four corners and then the handle point, so index 4 is {9, 10}.
  EXPECT_EQ(canvas->GetTempSign().GetPoints()[4].y, 10.0f);
  canvas->SetTempSign(false, corners, {0, 0}, 5);
  EXPECT_FALSE(canvas->GetTempSign().IsShown());
  // Hiding resets the handle ID to −1 even though 5 is passed.
  EXPECT_EQ(canvas->GetTempSign().GetHandleID(), -1);
}

// The lines of a log that name a file.
int LinesNaming(const std::string& log, const std::string& name) {
  int lines = 0;
  std::istringstream in(log);
  // Counts whole lines that contain the name, so one message naming the file twice still counts
  // once.
  for (std::string line; std::getline(in, line);)
    if (line.find(name) != std::string::npos) ++lines;
  return lines;
}

// A document whose background names a file that is no picture the canvas should read whole.
struct NamedFile {
  const char* name;
  void (*make)(const std::string& path);
  const char* said;  // what the log line says of it
};

// 256 MiB (256 << 20 bytes), made by truncate as a hole after the head.
constexpr off_t kLargeFile = off_t{256} << 20;  // sparse: no disk, but a reader takes it all

void LargeFileOf(const std::string& path, const std::vector<std::uint8_t>& head) {
  {
    // The inner scope closes the stream, so the head is flushed before truncate extends the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
  }
  // Grows the file to kLargeFile, and the bytes after the head read as zeros.
  ASSERT_EQ(::truncate(path.c_str(), kLargeFile), 0);
}

// A PNG signature and header declaring 12000 x 12000 RGB, within the decoder's caps.
std::vector<std::uint8_t> PngHeaderOf12000Square() {
  std::vector<std::uint8_t> png;
  // A real 1 × 1 PNG supplies the signature and IHDR. Width sits at byte 16 and height at byte 20
  // (8-byte signature, 4-byte length, 4-byte type), both big-endian, and 0x00002EE0 is 12000.
  CV_Assert(cv::imencode(".png", cv::Mat(1, 1, CV_8UC3), png));
  for (int at : {16, 20}) {  // IHDR width and height; its CRC is not checked before the decoder
    png[at] = 0, png[at + 1] = 0, png[at + 2] = 0x2E, png[at + 3] = 0xE0;
  }
  return png;
}

// Each case makes a file over 64 KiB that the canvas must refuse from its header, with the text
// that the one log line must contain.
const NamedFile kNamedFiles[] = {
    {"LargeFileOfNoPicture", [](const std::string& path) { LargeFileOf(path, {}); }, "no picture"},
    {"LargeFileDeclaring12000Square",
     [](const std::string& path) { LargeFileOf(path, PngHeaderOf12000Square()); }, "12000 x 12000"},
    {"LargeRadianceWithoutItsResolution",
     [](const std::string& path) {
       // A Radiance header that stops before its resolution line, followed by zeros.
       const std::string head = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n";
       LargeFileOf(path, std::vector<std::uint8_t>(head.begin(), head.end()));
     },
     "no picture"},
    {"SmallPngOf12000Square",
     [](const std::string& path) {
       // A real, fully decodable PNG whose declared size alone must make the canvas refuse it.
       ASSERT_TRUE(cv::imwrite(path, cv::Mat(12000, 12000, CV_8UC1, cv::Scalar(255)),
                               {cv::IMWRITE_PNG_COMPRESSION, 9}));
     },
     "12000 x 12000"},
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const NamedFile& file, std::ostream* out) { *out << file.name; }

class BackgroundReadsHeaderFirst : public CanvasTest, public testing::WithParamInterface<NamedFile> {};

// The document names a small picture; the file is then replaced by what the case makes.
TEST_P(BackgroundReadsHeaderFirst, DocumentOpensWithTheDefaultBackgroundAndOneLine) {
  const std::string named = Picture(dir, "named.png", 8, 8);
  ASSERT_EQ(canvas->SetBackground(named, false, true, 1), 0);
  // Closes the document before its named file is replaced, so the Open below reads the new file.
  canvas.reset();
  ASSERT_NO_FATAL_FAILURE(GetParam().make(named));
  const std::uintmax_t size = std::filesystem::file_size(named);
  ASSERT_GT(size, 64u * 1024) << "a reader takes the first 64 KiB of a file to judge its header";

  // Counting only this thread's reads keeps the check to what Open itself reads.
  const std::uint64_t readBefore = imageio::detail::bytesReadOnThisThread();
  testing::internal::CaptureStdout();
  canvas = Open();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_LT(imageio::detail::bytesReadOnThisThread() - readBefore, size);

  EXPECT_EQ(canvas->GetBackground(), named);
  EXPECT_FALSE(canvas->GetBackgroundTexture()->HasImage());
  EXPECT_EQ(BackgroundPixel(*canvas, 128, 128), kWhite);
  // Exactly one line naming the file, so the refusal is reported once and not per attempt.
  EXPECT_EQ(LinesNaming(log, named), 1) << log;
  EXPECT_NE(log.find(GetParam().said), std::string::npos) << log;
}

// Names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(Cases, BackgroundReadsHeaderFirst, testing::ValuesIn(kNamedFiles),
                         [](const testing::TestParamInfo<NamedFile>& info) { return info.param.name; });

// The largest picture is the largest texture, and 8192 where GL allows more.
TEST_F(BackgroundReadsHeaderFirst, LargestPictureIsTheLargestTextureUpTo8192) {
  GLint textureSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSide);
  // GL's own limit, but never above 8192; the test needs more than 2048 to mean anything.
  const int largest = std::min(int(textureSide), 8192);
  ASSERT_GT(largest, 2048);
  const std::string atTheLimit = Picture(dir, "limit.png", largest, 16);
  const std::string over = Picture(dir, "over.png", 16, largest + 1);

  ASSERT_EQ(canvas->SetBackground(atTheLimit, false, false, 1), 0);
  canvas->TakeBackgroundPicture(true);
  // The stored image is 2048 wide even though the picture is `largest` wide.
  EXPECT_EQ(canvas->GetBackgroundTexture()->GetImageWidth(), 2048);
  testing::internal::CaptureStdout();
  EXPECT_EQ(canvas->SetBackground(over, false, false, 1), -1);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(canvas->GetBackground(), atTheLimit);
  EXPECT_EQ(LinesNaming(log, over), 1) << log;
  // The log gives the size as width x height, e.g. "16 x 8193" when the limit is 8192.
  EXPECT_NE(log.find("16 x " + std::to_string(largest + 1)), std::string::npos) << log;
}

}  // namespace

namespace {

std::vector<myeventinfo> FilterEvents(CPaintCanvas& canvas) {
  std::vector<myeventinfo> out;
  for (const myeventinfo& e : canvasfix::Events(canvas))
    if (e.EventClass == kEventLayerSetFilters) out.push_back(e);
  return out;
}

TEST_F(CanvasOps, FilterChangesOnAnAbsentLayerLogNothing) {
  // An ID no layer of a fresh document has: each call returns its failure value (−1, an empty
  // name, nValue −1).
  const int absent = 4242;
  EXPECT_EQ(canvas->Layer_GetFilterCount(absent), -1);
  EXPECT_EQ(canvas->Layer_AddFilter(absent, "Brightness"), -1);
  EXPECT_EQ(canvas->Layer_RemoveFilter(absent, 0), -1);
  EXPECT_EQ(canvas->Layer_SetFilterParam(absent, 0, 1, UniFloat(0.5f), 1), -1);
  EXPECT_EQ(canvas->Layer_GetFilterName(absent, 0), "");
  EXPECT_EQ(canvas->Layer_GetFilterParam(absent, 0, 1).nValue, -1);
  EXPECT_EQ(canvas->Layer_SetMoveOffset(absent, 1, 2), -1);
  EXPECT_TRUE(FilterEvents(*canvas).empty());
}

TEST_F(CanvasOps, SliderDragLogsOnceFromTheValueBeforeIt) {
  const int id = canvas->Layer_GetActive();
  // The first events of a document are never undone: two of no interest come first.
  ASSERT_EQ(canvas->SetBackgroundRatio(0.5f, 1), 0);
  ASSERT_EQ(canvas->SetBackgroundRatio(1.0f, 1), 0);
  ASSERT_EQ(canvas->Layer_AddFilter(id, "Brightness"), 0);
  // The chain as text before the drag, to compare with what the event records as its starting
  // point.
  const std::string beforeDrag = canvas->Layer_GetFilterChain(id);
  // Drag steps in record mode 0 log nothing; only the final call with mode 1 logs.
  for (float v : {0.1f, 0.2f, 0.3f}) ASSERT_EQ(canvas->Layer_SetFilterParam(id, 0, 1, UniFloat(v), 0), 0);
  ASSERT_EQ(canvas->Layer_SetFilterParam(id, 0, 1, UniFloat(0.4f), 1), 0);
  const std::vector<myeventinfo> logged = FilterEvents(*canvas);
  ASSERT_EQ(logged.size(), 2u);  // the add and the recorded set
  // FileNameFrom holds the chain before the drag and FileName the chain after it, with Para1
  // holding the layer ID.
  EXPECT_EQ(logged[1].FileNameFrom, beforeDrag);
  EXPECT_EQ(logged[1].FileName, canvas->Layer_GetFilterChain(id));
  EXPECT_NE(logged[1].FileName, beforeDrag);
  EXPECT_EQ(logged[1].Para1, float(id));

  // Undo returns to the value before the drag, redo to the recorded one.
  canvas->UndoStroke();
  // Undo restores the parameter to its value before the drag, 0.0, skipping the unlogged 0.1 …
  // 0.3.
  EXPECT_FLOAT_EQ(canvas->Layer_GetFilterParam(id, 0, 1).fValue, 0.0f);
  canvas->RedoStroke();
  EXPECT_FLOAT_EQ(canvas->Layer_GetFilterParam(id, 0, 1).fValue, 0.4f);
  // Two more undos remove the set and then the add, leaving no filter.
  canvas->UndoStroke();
  canvas->UndoStroke();
  EXPECT_EQ(canvas->Layer_GetFilterCount(id), 0);
  canvas->RedoStroke();
  EXPECT_EQ(canvas->Layer_GetFilterName(id, 0), "Brightness");
}

TEST_F(CanvasOps, PreviewTransformUntilCleared) {
  const int id = canvas->Layer_GetActive();
  AFFINE_TRANSFORM t{};
  // Returns −1 while no preview transform is set.
  EXPECT_EQ(canvas->Layer_GetPreviewTransform(id, &t), -1);
  ASSERT_EQ(canvas->Layer_SetPreviewTransform(id, AffineTranslate(AffineIdentity(), 3, 4)), 0);
  ASSERT_EQ(canvas->Layer_GetPreviewTransform(id, &t), 0);
  // tx carries the x translation of 3 passed in.
  EXPECT_EQ(t.tx, 3.0f);
  ASSERT_EQ(canvas->Layer_ClearPreviewTransform(id), 0);
  EXPECT_EQ(canvas->Layer_GetPreviewTransform(id, &t), -1);
}

}  // namespace
