// A background picture from outside the program while the decoder helper is stalled: setting it,
// undoing and redoing a change of it, opening a document that names it and replaying its change
// return at once, without a decode on the calling thread (the window's); the refresh shows the
// picture once the helper goes on, decoded once. An export waits for it, and a picture refused
// once it has come shows none.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <thread>

#include "CTexture2d.h"
#include "CanvasFixture.h"
#include "DisplayTexture.h"
#include "ImageDecoder.h"
#include "PlayBackPaintCanvas.h"
#include "SKContextInfo.h"
#include "StalledDecoder.h"

namespace {

using Rgba = std::array<std::uint8_t, 4>;
constexpr Rgba kWhite = {255, 255, 255, 255}, kBlue = {0, 0, 255, 255}, kRed = {255, 0, 0, 255};

class BackgroundDecode : public CanvasTest {
 public:
  using CanvasTest::canvas;
  using CanvasTest::dir;
  using CanvasTest::Open;
  using CanvasTest::path;

  std::string Blue() const { return (dir / "blue.png").string(); }
  std::string Red() const { return (dir / "red.png").string(); }

  // A PNG of one colour; its path.
  std::string Picture(const std::string& name, Rgba colour, int width = 40, int height = 20) {
    const std::string file = (dir / name).string();
    const cv::Scalar bgra(colour[2], colour[1], colour[0], colour[3]);
    EXPECT_TRUE(cv::imwrite(file, cv::Mat(height, width, CV_8UC4, bgra)));
    return file;
  }

  // The canvas the background is read from: the replaying one once there is one.
  CPaintCanvas& Shown() { return playback ? playback->Canvas() : *canvas; }

  // The background texture's pixel at the canvas origin, where a centred picture lies.
  Rgba Centre() {
    CDisplayTexture& texture = *Shown().GetBackgroundTexture()->GetDisplayTexture();
    Rgba px{};
    const scene::PixelRect rect{texture.GetWidth() / 2, texture.GetHeight() / 2, 1, 1};
    EXPECT_EQ(texture.ReadPixels(px.data(), &rect), 0);
    return px;
  }

  // Refresh steps, as the window's frames take them, until the background shows the colour (or a
  // hang's limit passes).
  bool ShowsUntil(Rgba colour) {
    const auto deadline = std::chrono::steady_clock::now() + test::kHangLimit;
    for (;;) {
      Shown().RefreshDisplay();
      if (Centre() == colour) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Sets the picture, logged, and waits until it shows.
  void Show(const std::string& picture, Rgba colour) {
    ASSERT_EQ(canvas->SetBackground(picture, false, false, 1), 0);
    ASSERT_TRUE(ShowsUntil(colour));
  }

  // Ratio events a document's undo never reaches: the background changes after them can be undone.
  void OldestEvents() {
    for (float ratio : {0.8f, 0.9f, 1.0f}) ASSERT_EQ(canvas->SetBackgroundRatio(ratio, 1), 0);
  }

  std::unique_ptr<CPlayBackPaintCanvas> playback;
};

// A way the background comes to show the blue picture: made ready first, then taken while the
// decoder helper is stalled.
struct Change {
  const char* name;
  std::function<void(BackgroundDecode&)> prepare;
  std::function<void(BackgroundDecode&)> make;
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

const Change kChanges[] = {
    {"SetFromAFile", [](BackgroundDecode&) {},
     [](BackgroundDecode& t) { ASSERT_EQ(t.canvas->SetBackground(t.Blue(), false, false, 1), 0); }},
    // Only the decoder helper tells a camera raw file's size: it is judged with the picture.
    {"SetFromACameraRawName",
     [](BackgroundDecode& t) { std::filesystem::copy_file(t.Blue(), t.dir / "blue.arw"); },
     [](BackgroundDecode& t) {
       ASSERT_EQ(t.canvas->SetBackground((t.dir / "blue.arw").string(), false, false, 1), 0);
     }},
    {"Undone",
     [](BackgroundDecode& t) {
       t.OldestEvents();
       t.Show(t.Blue(), kBlue);
       t.Show(t.Red(), kRed);
     },
     [](BackgroundDecode& t) { t.canvas->UndoStroke(); }},
    {"Redone",
     [](BackgroundDecode& t) {
       t.OldestEvents();
       t.Show(t.Red(), kRed);
       t.Show(t.Blue(), kBlue);
       t.canvas->UndoStroke();
       ASSERT_TRUE(t.ShowsUntil(kRed));
     },
     [](BackgroundDecode& t) { t.canvas->RedoStroke(); }},
    {"OpenedWithTheDocument",
     [](BackgroundDecode& t) {
       t.Show(t.Blue(), kBlue);
       t.canvas.reset();
     },
     [](BackgroundDecode& t) { t.canvas = t.Open(); }},
    {"Replayed",
     [](BackgroundDecode& t) {
       t.Show(t.Blue(), kBlue);
       const int change = t.canvas->GetDatabase()->GetMaxEventIndex();
       t.canvas.reset();
       t.playback = std::make_unique<CPlayBackPaintCanvas>((t.dir / "scratch.skdb").string(), t.path, -128, -128,
                                                           256, 256, nullptr);
       t.playback->Play_Seek(change - 1);
       ASSERT_EQ(t.playback->Play_GetPosition(), change - 1);
     },
     [](BackgroundDecode& t) { t.playback->Play_Step(0); }},
};

class BackgroundChange : public BackgroundDecode, public testing::WithParamInterface<Change> {};

TEST_P(BackgroundChange, ReturnsAtOnceAndShowsThePictureDecodedOnceElsewhere) {
  Picture("blue.png", kBlue);
  Picture("red.png", kRed);
  ASSERT_NO_FATAL_FAILURE(GetParam().prepare(*this));

  test::StalledDecoder decoder;
  ASSERT_TRUE(decoder.stall()) << "no decoder helper runs";
  const std::uint64_t here = imageio::detail::decodesOnThisThread();
  const std::uint64_t all = imageio::detail::decodesInProcess();
  std::atomic<bool> resumed = false;
  // Only this lets the helper go on: a change that waited for its decode returns after it.
  std::thread resumer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(test::kStallMs));
    resumed = true;
    decoder.resume();
  });
  ASSERT_NO_FATAL_FAILURE(GetParam().make(*this));
  const bool returnedFirst = !resumed;
  const bool shown = ShowsUntil(kBlue);
  resumer.join();

  EXPECT_TRUE(returnedFirst) << "the change waited for the stalled decoder";
  EXPECT_TRUE(shown);
  EXPECT_EQ(imageio::detail::decodesOnThisThread(), here) << "the calling thread decoded the picture";
  EXPECT_EQ(imageio::detail::decodesInProcess() - all, 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, BackgroundChange, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& info) { return info.param.name; });

// An export shows the picture asked for, however long its decode takes. The picture covers the
// whole canvas, whatever part of it the export copies.
TEST_F(BackgroundDecode, ExportWaitsForThePictureOnItsWay) {
  const std::string green = Picture("green.png", {0, 255, 0, 255}, 2 * side, 2 * side);
  test::StalledDecoder decoder;
  ASSERT_TRUE(decoder.stall()) << "no decoder helper runs";
  std::thread resumer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(test::kStallMs));
    decoder.resume();
  });
  ASSERT_EQ(canvas->SetBackground(green, false, false, 1), 0);
  std::vector<std::uint8_t> image(std::size_t(side) * side * 4);
  int w = 0, h = 0;
  const int exported = canvas->ExportTileToImageBuf(image.data(), 0, 0, &w, &h, side, side);
  resumer.join();
  ASSERT_EQ(exported, 0);
  ASSERT_GT(w * h, 0);
  int greens = 0;
  for (std::size_t i = 0; i < std::size_t(w) * h * 4; i += 4)
    greens += image[i] < 40 && image[i + 1] > 200 && image[i + 2] < 40;
  EXPECT_EQ(greens, w * h) << w << " x " << h;
}

// The picture's texture is its canvas's, whichever canvas is current when it comes.
TEST_F(BackgroundDecode, APictureTakenWhileAnotherCanvasIsCurrentKeepsItsCanvasFilter) {
  CSKContextInfo& registry = *CSKContextInfo::GetInstance();
  ASSERT_EQ(registry.GetCurrentCanvas(), canvas.get());
  void* ownFilter = registry.FindObject(kSharedDefaultFilter);
  ASSERT_NE(ownFilter, nullptr);
  ASSERT_EQ(canvas->SetBackground(Picture("blue.png", kBlue), false, false, 1), 0);
  const auto other =
      std::make_unique<CPaintCanvas>((dir / "other.skdb").string(), -128, -128, 256, 256, nullptr, 256, 256);
  ASSERT_NE(registry.GetCurrentCanvas(), canvas.get());
  ASSERT_TRUE(ShowsUntil(kBlue));
  const CTexture2D* picture = canvas->GetBackgroundTexture()->GetImageTexture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetDefaultFilter(), ownFilter);
}

// A picture refused once it has come: its change was logged, as what this thread could judge of
// it passed, and the background shows no picture, as a document naming it opens, with one line.
struct Refused {
  const char* name;
  std::string (*make)(BackgroundDecode& t);  // the file; the blue picture is shown before it
  const char* said;
};

void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

const Refused kRefused[] = {
    {"HeaderSoundPixelsCut",
     [](BackgroundDecode& t) {
       std::string bytes;
       {
         std::ifstream in(t.Picture("whole.png", kRed), std::ios::binary);
         bytes.assign(std::istreambuf_iterator<char>(in), {});
       }
       const std::string cut = (t.dir / "cut.png").string();
       std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
       return cut;
     },
     "could not be decoded"},
    {"CameraRawNameLargerThanATexture",
     [](BackgroundDecode& t) {
       const std::string raw = (t.dir / "long.arw").string();
       std::filesystem::rename(t.Picture("long.png", kRed, CMovingBackgroundTexture::kMaxPictureSide + 1, 16), raw);
       return raw;
     },
     "more than"},
};

class BackgroundRefusedOnArrival : public BackgroundDecode, public testing::WithParamInterface<Refused> {};

TEST_P(BackgroundRefusedOnArrival, ShowsNoneWithOneLine) {
  Show(Picture("blue.png", kBlue), kBlue);
  const std::string file = GetParam().make(*this);
  const std::size_t events = canvasfix::Events(*canvas).size();

  testing::internal::CaptureStdout();
  ASSERT_EQ(canvas->SetBackground(file, false, false, 1), 0);
  canvas->TakeBackgroundPicture(true);
  const std::string log = testing::internal::GetCapturedStdout();

  EXPECT_EQ(canvasfix::Events(*canvas).size(), events + 1);
  EXPECT_EQ(canvas->GetBackground(), file);
  EXPECT_FALSE(canvas->IsBackgroundLoading());
  EXPECT_FALSE(canvas->GetBackgroundTexture()->HasImage());
  EXPECT_EQ(Centre(), kWhite);
  std::istringstream lines(log);
  int naming = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"" + file + "\"") == std::string::npos) continue;
    ++naming;
    EXPECT_NE(line.find(GetParam().said), std::string::npos) << line;
  }
  EXPECT_EQ(naming, 1) << log;
}

INSTANTIATE_TEST_SUITE_P(Pictures, BackgroundRefusedOnArrival, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Refused>& info) { return info.param.name; });

}  // namespace
