// A text layer's font, its fallback to the default font, and its drawing at a refresh.
#include "CanvasFixture.h"
#include "DisplayTexture.h"
#include "TestFonts.h"
#include "TextLayer.h"

using canvasfix::EventsFrom;

namespace {

// Each test starts from a canvas with one new text layer, whose id is kept in text. The dejaVu
// member is constructed before SetUp runs, so the default font already points at DejaVu Sans when
// the layer is added. Its destructor runs after TearDown and resets the default to empty, even in
// a test that pointed the default elsewhere.
class TextLayerFont : public CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    text = canvas->Layer_Add(1, kLayerTypeText);
    // Layer_Add gives a positive id on success; the assertion ends the test before any call is
    // made with a bad id.
    ASSERT_GT(text, 0);
  }
  void TearDown() override {
    // The texture is released here, before the base fixture's teardown, rather than when the
    // fixture is destroyed after it.
    target.reset();
    CanvasTest::TearDown();
  }

  struct FontInfo {
    std::string path;
    // -1 marks a value that Text_GetFont did not fill in.
    int size = -1, encoding = -1;
  };
  // Reads the layer's font through the canvas. A nonzero return fails the test, but the info,
  // possibly still holding the -1 markers, is returned anyway.
  FontInfo Font() {
    FontInfo info;
    EXPECT_EQ(canvas->Text_GetFont(text, &info.path, &info.size, &info.encoding), 0);
    return info;
  }

  // The layer drawn once into a clear texture of the canvas's view: its result and pixels with
  // any coverage.
  std::pair<int, int> Draw() {
    // The texture is made on the first draw; later draws in the same test reuse it and clear it
    // each time.
    if (!target) target = std::make_unique<CDisplayTexture>(canvasfix::kCanvasSide, canvasfix::kCanvasSide);
    target->Clear(0, 0, 0, 0);
    CVirtualLayer* layer = canvas->Layer_Find(text);
    // ResetState makes UpdateInfoToTexture draw again. Without it a second call returns -1, as the
    // refresh test checks.
    layer->ResetState();
    const int result = layer->UpdateInfoToTexture(target.get());
    std::vector<uint8_t> px(std::size_t(canvasfix::kCanvasSide) * canvasfix::kCanvasSide * 4);
    EXPECT_EQ(target->ReadPixels(px.data(), nullptr), 0);
    int covered = 0;
    // Starting at index 3 and stepping by 4 visits only the alpha byte of each RGBA pixel, so
    // covered counts pixels with any coverage.
    for (std::size_t i = 3; i < px.size(); i += 4) covered += px[i] != 0;
    return {result, covered};
  }

  ScopedDejaVuDefault dejaVu;
  int text = 0;
  std::unique_ptr<CDisplayTexture> target;
};

TEST_F(TextLayerFont, NewLayerLoadsTheDefaultFontAt72) {
  const FontInfo font = Font();
  EXPECT_EQ(font.path, DejaVuSansFile());
  EXPECT_EQ(font.size, 72);
  EXPECT_EQ(font.encoding, 0);
}

// Text_SetFont still returns 0 for a path that does not load. The layer falls back to the default
// file but keeps the requested size 40. The one logged event names the requested path and size as
// new, and the previous default path and size 72 as old.
TEST_F(TextLayerFont, MissingFontLoadsTheDefaultAndLogsTheRequestedPath) {
  const int from = canvas->GetMaxEventIndex() + 1;
  ASSERT_EQ(canvas->Text_SetFont(text, "/nonexistent/font.ttf", 40, 0), 0);
  const FontInfo font = Font();
  EXPECT_EQ(font.path, DejaVuSansFile());
  EXPECT_EQ(font.size, 40);
  const auto events = EventsFrom(*canvas, from);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].EventClass, kEventTextSetFont);
  EXPECT_EQ(events[0].FileName, "/nonexistent/font.ttf");
  EXPECT_EQ(events[0].FileNameFrom, DejaVuSansFile());
  EXPECT_EQ(events[0].Para2, 40);
  EXPECT_EQ(events[0].Para4, 72);
}

// The first draw, with the default font, proves that "Hello" covers pixels. With the default then
// pointed at a missing file as well, the set fails with kTextFontNotLoaded and logs nothing. The
// font reads back empty with size 0, and a draw still reports applied but covers no pixel.
TEST_F(TextLayerFont, WithoutAnyFontTheLayerReportsMinusFourLogsNothingAndDrawsNothing) {
  ASSERT_EQ(canvas->Text_SetText(text, "Hello"), 0);
  const auto drawn = Draw();
  EXPECT_EQ(drawn.first, kLayerLoadApplied);
  EXPECT_GT(drawn.second, 100);

  SetDefaultFontFile("/nonexistent/default.ttf");
  const int from = canvas->GetMaxEventIndex() + 1;
  EXPECT_EQ(canvas->Text_SetFont(text, "/nonexistent/font.ttf", 40, 0), kTextFontNotLoaded);
  EXPECT_TRUE(EventsFrom(*canvas, from).empty());
  const FontInfo font = Font();
  EXPECT_EQ(font.path, "");
  EXPECT_EQ(font.size, 0);
  EXPECT_EQ(Draw(), std::make_pair(int(kLayerLoadApplied), 0));
}

// Reopen rebuilds the canvas from the document, so the font read afterwards comes from the logged
// font event.
TEST_F(TextLayerFont, DocumentReopensWithTheFontItsEventNames) {
  const std::string serif = MatchFontFile("DejaVu Serif");
  ASSERT_EQ(canvas->Text_SetFont(text, serif, 36, 0), 0);
  Reopen();
  const FontInfo font = Font();
  EXPECT_EQ(font.path, serif);
  EXPECT_EQ(font.size, 36);
}

TEST_F(TextLayerFont, RefreshDrawsVisibleTextAndRecordsItsBounds) {
  CVirtualLayer* layer = canvas->Layer_Find(text);
  EXPECT_EQ(layer->GetBoundRect(), (LayerRect{-128, -64, 1024, 256}));

  ASSERT_EQ(canvas->Text_SetText(text, "I"), 0);
  const auto [result, covered] = Draw();
  EXPECT_EQ(result, kLayerLoadApplied);
  EXPECT_GT(covered, 100);
  // A second update without ResetState returns -1.
  EXPECT_EQ(layer->UpdateInfoToTexture(target.get()), -1);  // done until a refresh resets it
  // "I" stands on the path's start (0, 100): its box lies above y = 100, right of x = 0.
  const LayerRect bounds = layer->GetBoundRect();
  EXPECT_GE(bounds.x, 0);
  EXPECT_LT(bounds.x + bounds.w, 40);
  EXPECT_GT(bounds.y, 20);
  EXPECT_LE(bounds.y + bounds.h, 101);

  // An offset moves the text with the layer.
  canvas->SetRecordMode(1);
  ASSERT_EQ(canvas->Layer_SetOffset(text, -50, -20), 0);
  Draw();
  // After the redraw, the bounds move by exactly the offset (-50, -20).
  EXPECT_EQ(layer->GetBoundRect().x, bounds.x - 50);
  EXPECT_EQ(layer->GetBoundRect().y, bounds.y - 20);

  ASSERT_EQ(canvas->Layer_SetVisible(text, 0), 0);
  // A hidden layer reports applied but draws nothing.
  EXPECT_EQ(Draw(), std::make_pair(int(kLayerLoadApplied), 0));
  // An empty text keeps the bounds of the last drawing.
  canvas->Layer_SetVisible(text, 1);
  canvas->Text_SetText(text, "");
  EXPECT_EQ(Draw().second, 0);
  EXPECT_EQ(layer->GetBoundRect().x, bounds.x - 50);
}

}  // namespace
