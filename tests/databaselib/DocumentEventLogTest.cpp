// The event log, the layer rows and the text-layer queries over the log.

#include <gtest/gtest.h>

#include <functional>

#include "Database.h"
#include "DocumentTestFiles.h"
#include "TempDir.h"

namespace {

// Twenty events, queued and not waited for: every read must see them.
constexpr int kClasses[21] = {0, 1, 5, 3, 5, 61, 5, 62, 60, 5, 4, 5, 7, 61, 8, 5, 3, 11, 6, 5, 6};
// Both tables are indexed by event index 1 to 20, and slot 0 is never read. For example, event 13
// is class 61 on stroke 6 and event 17 is class 11 on stroke 7.
constexpr int kStrokes[21] = {0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 6, 6, 6, 7, 7, 8, 8, 9};

// Every field set here differs from its default. Encoding this format into event 7 and reading it
// back through TEXT_GetFormat is therefore checked field by field by the operator== in Queries.
TEXT_DRAWING_FORMAT sampleFormat() {
  TEXT_DRAWING_FORMAT format;
  format.FontColor = 0xff208060u;
  format.Spacing = 1.5f;
  format.BPx3 = -800.25f;
  format.LineW = 400;
  format.TextStyleIndex = 11;
  return format;
}

class DocumentEventLog : public testing::Test {
 protected:
  DocumentEventLog() : db((dir / "doc.skdb").string()) {}

  // The ten events of classes 60 to 62 (5, 7, 8, 13) put 3 in Para1, which the text queries read
  // as the layer. Every other event has Para1 equal to its index.
  void logTwenty() {
    for (int i = 1; i <= 20; ++i) {
      myeventinfo event;
      event.EventIndex = i;
      event.EventClass = kClasses[i];
      event.StrokeID = kStrokes[i];
      event.Para1 = static_cast<float>(i);
      event.FileName = "file" + std::to_string(i);
      // Class 5 events are also 5 or higher but below 60, so they keep Para1 = i. Only events 5,
      // 7, 8 and 13 become layer 3.
      if (kClasses[i] >= 60) event.Para1 = 3.0f;  // text events of layer 3
      if (i == 5) event.FileName = "first text";
      if (i == 13) event.FileName = "second text";
      // Event 7 (class 62, stroke 2) carries the text format, encoded into FileName.
      if (i == 7) event.FileName = CDatabase::EncodeTextFormat(sampleFormat());
      // Event 8 (class 60, stroke 3) holds the font. The query expects size 24 and code 3, so
      // 23.9995 and 2.9995 are rounded, not truncated.
      if (i == 8) {
        event.FileName = "font.ttf";
        event.Para2 = 23.9995f;
        event.Para3 = 2.9995f;
      }
      // AddEvent only queues. Queries reads straight after logTwenty with no wait, so each read
      // must see queued events.
      db.AddEvent(event);
    }
  }

  // A separate raw connection only sees what the writer has stored, so the queue is drained first.
  // Indices come back ascending.
  std::vector<int> eventIndices() {
    db.WaitQueuesEmpty();
    std::vector<int> out;
    for (const auto& row : docfix::RawDb(dir / "doc.skdb").rows(
             "SELECT EventIndex FROM EventDataInfo ORDER BY EventIndex")) {
      out.push_back(std::stoi(row));
    }
    return out;
  }

  test::TempDir dir;
  CDatabase db;
};

TEST_F(DocumentEventLog, Queries) {
  logTwenty();
  // Each result reads "returned/class". The returned value is the found event's index. When
  // nothing matches, the preset EventIndex is left as is and returned, as "-3/0" shows.
  auto last = [this](int preset, int index, bool skip) {
    myeventinfo event;
    event.EventIndex = preset;
    const int rc = db.GetLastEventInfo(event, index, skip);
    return std::to_string(rc) + "/" + std::to_string(event.EventClass);
  };
  // Searching after 5 with skip set passes over event 6 (class 5) and lands on event 7 (class 62),
  // hence "7/62". Without skip, event 6 is returned.
  auto next = [this](int preset, int index, bool skip) {
    myeventinfo event;
    event.EventIndex = preset;
    const int rc = db.GetNextEventInfo(event, index, skip);
    return std::to_string(rc) + "/" + std::to_string(event.EventClass);
  };
  // The preset is -5 so that a miss shows: 0 plus the index on a hit, -1 with -5 left on a miss. A
  // value of -1 for para1 or stroke matches any. Para1 3.002 misses layer 3, so the layer match
  // allows less than 0.002.
  auto ofClass = [this](int cls, float para1, int stroke) {
    myeventinfo event;
    event.EventIndex = -5;
    const int rc = db.GetMaxEventFromClass(event, cls, para1, stroke);
    return std::to_string(rc) + "/" + std::to_string(event.EventIndex);
  };
  // The placeholders show what is written. Layer 4 has no class 60 event, yet rc is 0 and the
  // outputs become "", 72 and 0.
  auto font = [this](int layer, int stroke) {
    std::string file = "x";
    int size = -1;
    unsigned code = 99;
    const int rc = db.TEXT_GetFontInfo(file, size, code, layer, stroke);
    return std::to_string(rc) + "/" + file + "/" + std::to_string(size) + "/" +
           std::to_string(code);
  };
  // For layer 3, the newest class 61 text is event 13. Limited to stroke 2, it is event 5, because
  // event 13 is on stroke 6.
  auto text = [this](int layer, int stroke) {
    std::string out = "x";
    const int rc = db.TEXT_GetText(out, layer, stroke);
    return std::to_string(rc) + "/" + out;
  };
  // The vector starts with one default element, and the result "0 18 20" shows matches are
  // appended after it, not replacing it. Events 18 and 20 are the two class 6 events.
  auto backgrounds = [this] {
    std::vector<myeventinfo> events(1);
    db.GetAllSetBackgroundEvents(events);
    std::string out;
    for (const auto& event : events) out += std::to_string(event.EventIndex) + " ";
    return out;
  };
  auto number = [](int value) { return std::to_string(value); };

  // The cases run in order against the same log. Each failure is reported under its own name, and
  // all cases still run.
  const std::vector<std::tuple<const char*, std::function<std::string()>, std::string>> cases = {
      {"newest index counts queued events", [&] { return number(db.GetMaxEventIndex()); }, "20"},
      {"last below 7, points skipped", [&] { return last(0, 7, true); }, "5/61"},
      {"last below 7", [&] { return last(0, 7, false); }, "6/5"},
      {"nothing below 1: preset kept", [&] { return last(-3, 1, true); }, "-3/0"},
      {"next after 5, points skipped", [&] { return next(0, 5, true); }, "7/62"},
      {"next after 5", [&] { return next(0, 5, false); }, "6/5"},
      {"nothing after 20", [&] { return next(0, 20, false); }, "0/0"},
      {"class 61 of layer 3, any stroke", [&] { return ofClass(61, 3, -1); }, "0/13"},
      {"class 61 of layer 3, stroke 2", [&] { return ofClass(61, 3, 2); }, "0/5"},
      {"class 61 of layer 3, stroke 4", [&] { return ofClass(61, 3, 4); }, "-1/-5"},
      {"class 61 outside the layer window", [&] { return ofClass(61, 3.002f, -1); }, "-1/-5"},
      {"newest class 5", [&] { return ofClass(5, -1, -1); }, "0/19"},
      {"newest event of stroke 6", [&] { return number(db.GetMaxEventOfStroke(6)); }, "15"},
      {"no event of stroke 5", [&] { return number(db.GetMaxEventOfStroke(5)); }, "0"},
      {"stroke of event 17", [&] { return number(db.GetStrokeOfEvent(17)); }, "7"},
      {"stroke of a missing event", [&] { return number(db.GetStrokeOfEvent(99)); }, "-1"},
      {"class of event 14", [&] { return number(db.GetEventClass(14)); }, "8"},
      {"class of a missing event", [&] { return number(db.GetEventClass(99)); }, "-1"},
      {"stroke ended up to 20", [&] { return number(db.GetMaxStrokeOfClasses(20)); }, "7"},
      {"stroke ended up to 16", [&] { return number(db.GetMaxStrokeOfClasses(16)); }, "0"},
      {"background events appended in order", backgrounds, "0 18 20 "},
      {"text of layer 3", [&] { return text(3, -1); }, "0/second text"},
      {"text of layer 3 at stroke 2", [&] { return text(3, 2); }, "0/first text"},
      {"no text of layer 4", [&] { return text(4, -1); }, "0/"},
      {"font of layer 3", [&] { return font(3, -1); }, "0/font.ttf/24/3"},
      {"no font of layer 4", [&] { return font(4, -1); }, "0//72/0"},
  };
  // The cases that expect "stroke ended" give 7 up to event 20, the stroke of event 17 (class 11).
  // Cut at 16, before that event, they give 0.
  for (const auto& [name, query, expected] : cases) EXPECT_EQ(query(), expected) << name;

  // The format read back from event 7 must equal sampleFormat.
  TEXT_DRAWING_FORMAT format;
  ASSERT_EQ(db.TEXT_GetFormat(format, 3, -1), 0);
  EXPECT_EQ(format, sampleFormat());
  // Layer 4 has no format event. The call still returns 0 and leaves the struct alone, so the
  // preset LineW 77 survives.
  TEXT_DRAWING_FORMAT untouched;
  untouched.LineW = 77;
  ASSERT_EQ(db.TEXT_GetFormat(untouched, 4, -1), 0);
  EXPECT_EQ(untouched.LineW, 77);
}

TEST_F(DocumentEventLog, CuttingTheLog) {
  logTwenty();
  // Events 1 to 10 all stay. Above 10, only 12, 14 and 16 (classes 7, 8 and 3) survive; the
  // classes 5, 61, 11 and 6 events there go.
  ASSERT_EQ(db.DeleteEventsAboveExcept(10), 0);
  EXPECT_EQ(eventIndices(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16}));

  // Events 4-9 go; the newest event of stroke 3 (10) is not the newest event (16), so the
  // later strokes are renumbered to 3.
  ASSERT_EQ(db.TruncateAfterEvent(3), 0);
  EXPECT_EQ(eventIndices(), (std::vector<int>{1, 2, 3, 10, 12, 14, 16}));
  // Event 16 was on stroke 7 and is now on stroke 3. Event 10 was already on stroke 3, and event
  // 2, below the cut, keeps stroke 1.
  EXPECT_EQ(db.GetStrokeOfEvent(16), 3);
  EXPECT_EQ(db.GetStrokeOfEvent(10), 3);
  EXPECT_EQ(db.GetStrokeOfEvent(2), 1);

  ASSERT_EQ(db.PurgeOldEvents(3), 0);  // strokes 1 and 2 keep classes 1, 2, 3, 6, 7, 9 only
  // Only event 2 (class 5, stroke 1) is dropped from strokes 1 and 2.
  EXPECT_EQ(eventIndices(), (std::vector<int>{1, 3, 10, 12, 14, 16}));
  // Events 14 and 16 go, so 12 becomes the newest index.
  ASSERT_EQ(db.DeleteEventsAbove(12), 0);
  EXPECT_EQ(db.GetMaxEventIndex(), 12);
}

TEST_F(DocumentEventLog, ParasLiveAsFloats) {
  // The fixture's connection is drained before a second connection writes a row directly.
  db.WaitQueuesEmpty();
  {
    // The raw connection lives in its own block, so it is closed before db reads the row it
    // inserted.
    docfix::RawDb raw(dir / "doc.skdb");
    raw.exec("INSERT INTO EventDataInfo(EventIndex, EventClass, Para1, Para9) "
             "VALUES(1, 2, 16777217, 0.1)");
  }
  myeventinfo event;
  // The only event below index 2 is the raw row, so 1 comes back. Para1 was stored as the double
  // 2^24+1, which becomes 16777216 as a float.
  ASSERT_EQ(db.GetLastEventInfo(event, 2, false), 1);
  EXPECT_EQ(event.Para1, 16777216.0f);
  EXPECT_EQ(event.Para9, 0.1f);
  // FileName was never inserted and so is NULL in the row; it reads back as an empty string.
  EXPECT_EQ(event.FileName, "");
}

TEST_F(DocumentEventLog, LayerRows) {
  // The vector starts with two elements to show that a read finding no rows returns -1 and empties
  // it.
  std::vector<sk_layer_info> layers(2);
  EXPECT_EQ(db.ReadLayerInfo(-1, layers), -1);
  EXPECT_TRUE(layers.empty());
  EXPECT_EQ(db.GetMaxLayerIDBelow(), 0);

  auto row = [](int id, int deleted) {
    sk_layer_info layer;
    layer.layerID = id;
    layer.dOrder = id * 1.5;
    layer.bDelete = deleted;
    layer.nOffsetX = -id;
    layer.nWidth = id * 10;
    return layer;
  };
  // The rows are written out of order, and row 3 is written as deleted.
  for (int id : {kSelectionLayerID, 2, 1, 5}) db.WriteLayerInfo(row(id, 0));
  db.WriteLayerInfo(row(3, 1));
  EXPECT_EQ(db.GetMaxLayerIDBelow(), 5);

  // Deleted row 3 is left out. The rest come back in ascending id, which here is also ascending
  // dOrder.
  ASSERT_EQ(db.ReadLayerInfo(-1, layers), 0);
  EXPECT_EQ(layers, (std::vector<sk_layer_info>{row(1, 0), row(2, 0), row(5, 0),
                                                row(kSelectionLayerID, 0)}));
  // Asking for a deleted row by id fails like a missing one and clears the vector.
  EXPECT_EQ(db.ReadLayerInfo(3, layers), -1);
  EXPECT_TRUE(layers.empty());

  // The first argument is the flag and the second the layer id: layer 5 is marked deleted, then
  // row 1 is removed outright.
  ASSERT_EQ(db.SetLayerDeleted(1, 5), 0);
  ASSERT_EQ(db.DeleteLayerRow(1), 0);
  ASSERT_EQ(db.ReadLayerInfo(-1, layers), 0);
  EXPECT_EQ(layers, (std::vector<sk_layer_info>{row(2, 0), row(kSelectionLayerID, 0)}));
  EXPECT_EQ(db.GetMaxLayerIDBelow(), 5);  // deleted rows still hold their ids

  ASSERT_EQ(db.SetLayerDeleted(0, 3), 0);
  ASSERT_EQ(db.ReadLayerInfo(3, layers), 0);
  // Clearing the flag brings row 3 back exactly as written, so only bDelete changed.
  EXPECT_EQ(layers, std::vector<sk_layer_info>{row(3, 0)});

  ASSERT_EQ(db.DeleteAllLayers(), 0);
  EXPECT_EQ(db.ReadLayerInfo(-1, layers), -1);
}

}  // namespace
