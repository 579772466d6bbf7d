// A text layer's values: defaults, what the document keeps of them, and what changing them logs.
#include "CanvasFixture.h"
#include "TextLayer.h"

using canvasfix::EventsFrom;

namespace {

// Each test gets a canvas with layer 1 and a new text layer whose id is in text. Layer 1 is not a
// text layer, so the tests use it as the wrong type of layer.
class TextLayerValues : public CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    text = canvas->Layer_Add(1, kLayerTypeText);
    ASSERT_GT(text, 0);
  }
  int text = 0;
};

TEST_F(TextLayerValues, NewLayerHasTheDefaults) {
  EXPECT_EQ(*canvas->Text_GetFormat(text), DefaultTextFormat());
  std::string font;
  int size = 0, encoding = -1;
  EXPECT_EQ(canvas->Text_GetFont(text, &font, &size, &encoding), 0);
  EXPECT_EQ(font, kDefaultTextFont);
  EXPECT_EQ(size, 72);
  EXPECT_EQ(encoding, 0);
  EXPECT_EQ(canvas->Text_GetText(text), "");
  EXPECT_EQ(canvas->Layer_Find(text)->GetBoundRect(), (LayerRect{-128, -64, 1024, 256}));
  // Text_GetText returns error codes as strings: "-1" for an id with no layer and "-2" for a layer
  // that is not text. Text_GetFormat returns null for such a layer.
  EXPECT_EQ(canvas->Text_GetText(77), "-1");
  EXPECT_EQ(canvas->Text_GetText(1), "-2");
  EXPECT_EQ(canvas->Text_GetFormat(1), nullptr);
}

// The last argument of Text_SetFormat chooses a committed (1) or a preview (0) change. After
// Reopen only the committed format is found, not the later preview with LineW 9.
TEST_F(TextLayerValues, TextFontAndCommittedFormatSurviveReopening) {
  TEXT_DRAWING_FORMAT committed = DefaultTextFormat();
  committed.FontColor = 0xff0000ffu;
  committed.Align = 2;
  TEXT_DRAWING_FORMAT preview = committed;
  preview.LineW = 9;
  ASSERT_EQ(canvas->Text_SetText(text, "Grüße"), 0);
  ASSERT_EQ(canvas->Text_SetFont(text, "/fonts/serif.ttf", 36, 1634889070u), 0);
  ASSERT_EQ(canvas->Text_SetFormat(text, committed, 1), 0);
  ASSERT_EQ(canvas->Text_SetFormat(text, preview, 0), 0);
  Reopen();
  EXPECT_EQ(canvas->Text_GetText(text), "Grüße");
  std::string font;
  int size = 0, encoding = 0;
  canvas->Text_GetFont(text, &font, &size, &encoding);
  EXPECT_EQ(font, "/fonts/serif.ttf");
  EXPECT_EQ(size, 36);
  EXPECT_EQ(*canvas->Text_GetFormat(text), committed);
}

// The preview logs no event. The one event, from the commit, holds the new spacing 5 and, as its
// old value, the last committed format, the defaults, not the preview's spacing 3.
TEST_F(TextLayerValues, CommittedChangeAfterAPreviewLogsTheOlderCommittedValue) {
  TEXT_DRAWING_FORMAT first = DefaultTextFormat(), second = DefaultTextFormat();
  first.Spacing = 3.0f;
  second.Spacing = 5.0f;
  const int from = canvas->GetMaxEventIndex() + 1;
  canvas->Text_SetFormat(text, first, 0);
  EXPECT_EQ(canvas->Text_GetFormat(text)->Spacing, 3.0f);
  canvas->Text_SetFormat(text, second, 1);
  const auto events = EventsFrom(*canvas, from);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].EventClass, kEventTextSetFormat);
  EXPECT_EQ(events[0].FileName, CDatabase::EncodeTextFormat(second));
  EXPECT_EQ(events[0].FileNameFrom, CDatabase::EncodeTextFormat(DefaultTextFormat()));
}

// Layer_Clear on a text layer logs exactly one set-text event, from "words" to an empty text.
TEST_F(TextLayerValues, ClearLogsAnEmptyTextWithoutABracket) {
  canvas->Text_SetText(text, "words");
  const int from = canvas->GetMaxEventIndex() + 1;
  ASSERT_EQ(canvas->Layer_Clear(text), 0);
  const auto events = EventsFrom(*canvas, from);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].EventClass, kEventTextSetText);
  EXPECT_EQ(events[0].FileName, "");
  EXPECT_EQ(events[0].FileNameFrom, "words");
  EXPECT_EQ(canvas->Text_GetText(text), "");
}

// Refused calls return -2 on a layer of another type and -1 on an id with no layer, and neither
// case logs an event.
TEST_F(TextLayerValues, TextOperationsOnAPaintLayerAreRefused) {
  const int from = canvas->GetMaxEventIndex() + 1;
  EXPECT_EQ(canvas->Text_SetText(1, "x"), -2);
  EXPECT_EQ(canvas->Text_SetFont(1, "/f.ttf", 10, 0), -2);
  EXPECT_EQ(canvas->Text_SetFormat(1, DefaultTextFormat(), 1), -2);
  EXPECT_EQ(canvas->Text_SetText(77, "x"), -1);
  EXPECT_TRUE(EventsFrom(*canvas, from).empty());
}

// Copying a text layer, or converting a layer to text, returns -2. A text layer may still be
// converted to an image. The count stays at the two layers from SetUp.
TEST_F(TextLayerValues, CopyOfATextLayerIsRefused) {
  EXPECT_EQ(canvas->Layer_Copy(text), -2);
  EXPECT_EQ(canvas->Layer_ConvertType(1, kLayerTypeText), -2);
  EXPECT_EQ(canvas->Layer_ConvertType(text, kLayerTypeImage), 0);
  EXPECT_EQ(canvas->Layer_GetCount(), 2);
}

}  // namespace
