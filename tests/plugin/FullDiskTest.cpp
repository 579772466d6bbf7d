// A working document that cannot grow (a file size limit standing in for a full disk), through the
// engine's own import, stroke and undo paths: what cannot be stored is refused with the system's
// reason and leaves the work as it was; once there is room again everything works without a
// restart, and a save holds all of it.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "Database.h"
#include "DisplayTexture.h"
#include "DocHandleRegistry.h"
#include "FileSizeLimit.h"
#include "FocusEngineFixture.h"
#include "PaintCanvas.h"
#include "TimeLimits.h"

namespace focustest {
namespace {

bool sameWork(const ScribbleEngine::Photo& a, const ScribbleEngine::Photo& b) {
  return a.path == b.path && a.width == b.width && a.imageLayerID == b.imageLayerID &&
         a.scribbleLayerID == b.scribbleLayerID && a.levelLayerID == b.levelLayerID;
}

class FullDiskKeepsTheWork : public FocusEngineTest {
 protected:
  void SetUp() override {
    FocusEngineTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(importCutPhoto(640, 480), 0);
    ASSERT_TRUE(settle());
    engine->setBlurMode(1);
    engine->changeBrush("pen_1.bru");
    engine->changeColor(0x0000FF);
    strokeThroughEngine({{200, 200}, {300, 220}});
    ASSERT_TRUE(settle());
    // Written before the disk fills.
    otherPhoto = cutPhoto(800, 600, "other.png");
  }
  std::filesystem::path file() const { return doc->canvas->GetDatabase()->GetDBPath(); }
  test::FileSizeLimit fullDisk(rlim_t room = 0) {
    EXPECT_EQ(Doc_Flush(doc), 0);
    return test::FileSizeLimit::Above(file(), room);
  }
  int cursor() const { return doc->canvas->GetCurEventIndex(); }

  // What a refusal must leave as it was.
  struct Work {
    ScribbleEngine::Photo photo;
    std::vector<int> layers;
    int active = -1, cursor = 0;
    std::vector<std::uint8_t> scribbles, levels;
  };
  Work work() const {
    Work w;
    w.photo = engine->photo();
    for (int order = 0; order < Doc_Layer_GetCount(doc); ++order) w.layers.push_back(Doc_Layer_GetIDByOrder(doc, order));
    w.active = Doc_Layer_GetActive(doc);
    w.cursor = cursor();
    w.scribbles = readLayer(w.photo.scribbleLayerID);
    w.levels = readLayer(w.photo.levelLayerID);
    return w;
  }
  // What the painting view shows once its refresh is done: the display textures it composes and
  // the active layer's thumbnail.
  std::vector<std::vector<std::uint8_t>> shown() const {
    CPaintCanvas& canvas = *doc->canvas;
    const auto deadline = std::chrono::steady_clock::now() + test::kHangLimit;
    while (canvas.GetDisplayState() != kDisplayDone && std::chrono::steady_clock::now() < deadline) {
      canvas.RefreshDisplay();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(canvas.GetDisplayState(), kDisplayDone);
    std::vector<std::vector<std::uint8_t>> pixels;
    const CVirtualLayer* active = canvas.GetActiveLayer();
    for (CDisplayTexture* texture : {canvas.GetBelowTexture(), canvas.GetActiveTexture(), canvas.GetAboveTexture(),
                                     canvas.GetStrokeTexture(), active ? active->GetThumbnailTexture() : nullptr}) {
      if (!texture) continue;
      pixels.emplace_back(std::size_t(texture->GetWidth()) * texture->GetHeight() * 4);
      texture->ReadPixels(pixels.back().data(), nullptr);
    }
    return pixels;
  }
  // The shown pixels from a refresh of every layer.
  std::vector<std::vector<std::uint8_t>> shownAfresh() const {
    doc->canvas->RefreshLayers(false);
    return shown();
  }
  struct ModeLayers {
    int scribbleVisible, levelVisible, active;
    bool operator==(const ModeLayers&) const = default;
  };
  ModeLayers modeLayers() const {
    const ScribbleEngine::Photo& photo = engine->photo();
    return {Doc_Layer_IsVisible(doc, photo.scribbleLayerID), Doc_Layer_IsVisible(doc, photo.levelLayerID),
            Doc_Layer_GetActive(doc)};
  }
  std::string otherPhoto;
};

TEST_F(FullDiskKeepsTheWork, AStrokeThatCannotBeStoredIsTakenBackAndTheNextOneIsStored) {
  const Work before = work();
  const int stored = newestEvent(doc);
  {
    const auto limit = fullDisk();
    strokeThroughEngine({{150, 300}, {400, 320}});
    ASSERT_EQ(host->notStored.size(), 1u);
    EXPECT_NE(host->notStored[0].find("File too large"), std::string::npos) << host->notStored[0];
    EXPECT_FALSE(engine->beResponsingMouseEvents());
    const Work after = work();
    EXPECT_TRUE(after.scribbles == before.scribbles) << "the refused stroke still shows";
    EXPECT_EQ(after.cursor, before.cursor);
    EXPECT_TRUE(sameWork(after.photo, before.photo));
    ASSERT_TRUE(settle());
  }
  EXPECT_EQ(newestEvent(doc), stored);

  // Room again: the next stroke is stored, and undo takes back that one, not another.
  strokeThroughEngine({{150, 300}, {400, 320}});
  EXPECT_EQ(host->notStored.size(), 1u);
  EXPECT_GT(newestEvent(doc), stored);
  EXPECT_FALSE(work().scribbles == before.scribbles);
  engine->undo();
  EXPECT_TRUE(work().scribbles == before.scribbles);
  ASSERT_TRUE(settle());
}

TEST_F(FullDiskKeepsTheWork, AnImportThatCannotBeStoredLeavesThePhotoAndItsWork) {
  const Work before = work();
  const int stored = newestEvent(doc);
  {
    // Room for part of the photo's cells: the import fails part-way.
    const auto limit = fullDisk(256 * 1024);
    EXPECT_EQ(engine->importImage(otherPhoto), -1);
    EXPECT_NE(engine->importRefusal().find("File too large"), std::string::npos) << engine->importRefusal();
    const Work after = work();
    EXPECT_TRUE(sameWork(after.photo, before.photo));
    EXPECT_EQ(after.layers, before.layers);
    EXPECT_EQ(after.active, before.active);
    EXPECT_EQ(after.cursor, before.cursor);
    EXPECT_TRUE(after.scribbles == before.scribbles);
    EXPECT_TRUE(after.levels == before.levels);
  }
  EXPECT_EQ(newestEvent(doc), stored) << "part of the refused import is in the file";
  // The scribbles are usable: undo takes back the last stroke.
  engine->undo();
  EXPECT_FALSE(work().scribbles == before.scribbles);
  engine->redo();
  EXPECT_TRUE(work().scribbles == before.scribbles);

  EXPECT_EQ(engine->importImage(otherPhoto), 0);
  EXPECT_EQ(engine->photo().width, 800);
  EXPECT_EQ(engine->importRefusal(), "");
  ASSERT_TRUE(settle());
}

TEST_F(FullDiskKeepsTheWork, WorkNotYetStoredRefusesTheNextImportAndStrokeUntilThereIsRoom) {
  const int stored = newestEvent(doc);
  char why[DOC_STRING_MAX] = "";
  {
    // Not a byte more of the file: small rows do not fit into free pages either.
    EXPECT_EQ(Doc_Flush(doc), 0);
    test::FileSizeLimit limit(0);
    // A change of brush logs outside any change: the writer keeps its events.
    engine->changeBrush("pen_1.bru");
    const Work before = work();
    EXPECT_EQ(Doc_Flush(doc), -1) << "a save would copy a document without them";
    EXPECT_GT(Doc_GetStoreFailure(doc, why), 0);
    EXPECT_STREQ(why, "File too large");

    EXPECT_EQ(engine->importImage(otherPhoto), -1);
    EXPECT_NE(engine->importRefusal().find("File too large"), std::string::npos);
    strokeThroughEngine({{150, 300}, {400, 320}});
    EXPECT_EQ(host->notStored.size(), 1u);
    const Work after = work();
    EXPECT_TRUE(sameWork(after.photo, before.photo));
    EXPECT_EQ(after.layers, before.layers);
    EXPECT_EQ(after.cursor, before.cursor);
    EXPECT_TRUE(after.scribbles == before.scribbles);
  }
  // Room again: the kept events are stored without a restart, and work goes on.
  EXPECT_EQ(Doc_Flush(doc), 0);
  const std::vector<int> classes = eventClassesSince(doc, stored + 1);
  EXPECT_NE(std::find(classes.begin(), classes.end(), kEventCreateBrush), classes.end());
  const std::vector<std::uint8_t> scribbles = work().scribbles;
  strokeThroughEngine({{150, 300}, {400, 320}});
  EXPECT_EQ(host->notStored.size(), 1u);
  EXPECT_FALSE(work().scribbles == scribbles);
  EXPECT_EQ(engine->importImage(otherPhoto), 0);
  ASSERT_TRUE(settle());
}

// The disk fills while the stroke is being painted, once its first cells are in the stroke's
// transaction: the commit at the release fails, and the release takes the whole stroke back, from
// the document and from what the painting view shows. A full disk refuses growth, not the
// rewriting of the file's own pages, which SQLite's undoing of the half-done commit needs before
// anything can be read again.
TEST_F(FullDiskKeepsTheWork, ADiskThatFillsDuringAStrokeTakesItBackAtTheRelease) {
  const Work before = work();
  const auto shownBefore = shownAfresh();
  const int stored = newestEvent(doc);
  engine->mouseDown(windowAt(150, 300));
  engine->mouseDragged(windowAt(250, 305));
  {
    const auto limit = fullDisk();
    for (int x = 260; x <= 420; x += 20) engine->mouseDragged(windowAt(x, 300 + (x / 20) % 3 * 10));
    engine->mouseUp(windowAt(420, 320));
    ASSERT_EQ(host->notStored.size(), 1u);
    EXPECT_EQ(host->notStored[0].rfind("The stroke", 0), 0u) << host->notStored[0];
    EXPECT_NE(host->notStored[0].find("File too large"), std::string::npos) << host->notStored[0];
    const Work after = work();
    EXPECT_TRUE(after.scribbles == before.scribbles) << "the refused stroke still shows";
    EXPECT_EQ(after.cursor, before.cursor);
    EXPECT_TRUE(shown() == shownBefore) << "the painting view still shows the refused stroke";
    ASSERT_TRUE(settle());
  }
  EXPECT_EQ(newestEvent(doc), stored);
}

// A switch between cut-out and blur-level mode is one change: refused, the mode and its layers
// stay as they were; with room again it switches.
TEST_F(FullDiskKeepsTheWork, AModeSwitchThatCannotBeStoredLeavesTheModeAndItsLayers) {
  const ModeLayers cutOutMode = modeLayers();
  ASSERT_EQ(cutOutMode.active, engine->photo().scribbleLayerID);
  const auto shownBefore = shownAfresh();
  const int stored = newestEvent(doc);
  {
    EXPECT_EQ(Doc_Flush(doc), 0);
    test::FileSizeLimit limit(0);
    engine->setBlurMode(2);
    ASSERT_EQ(host->notStored.size(), 1u);
    EXPECT_NE(host->notStored[0].find("File too large"), std::string::npos) << host->notStored[0];
    EXPECT_EQ(engine->getBlurMode(), 1);
    EXPECT_TRUE(modeLayers() == cutOutMode);
    EXPECT_TRUE(shown() == shownBefore);
  }
  EXPECT_EQ(newestEvent(doc), stored);
  engine->setBlurMode(2);
  EXPECT_EQ(host->notStored.size(), 1u);
  EXPECT_EQ(engine->getBlurMode(), 2);
  EXPECT_TRUE(modeLayers() == (ModeLayers{0, 1, engine->photo().levelLayerID}));
  ASSERT_TRUE(settle());
}

// Undo and redo read the history from the file: while its newest steps are not stored they do
// nothing and say so; with room again they work.
TEST_F(FullDiskKeepsTheWork, UndoAndRedoWhileWorkIsNotStoredTellTheUserAndWorkOnceThereIsRoom) {
  const std::vector<std::uint8_t> stroked = work().scribbles;
  {
    EXPECT_EQ(Doc_Flush(doc), 0);
    test::FileSizeLimit limit(0);
    // A change of brush logs outside any change: the writer keeps its events.
    engine->changeBrush("pen_1.bru");
    engine->undo();
    engine->redo();
    ASSERT_EQ(host->notStored.size(), 2u);
    const char* const what[] = {"The undo", "The redo"};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(host->notStored[i].rfind(what[i], 0), 0u) << host->notStored[i];
      EXPECT_NE(host->notStored[i].find("File too large"), std::string::npos) << host->notStored[i];
    }
    EXPECT_TRUE(work().scribbles == stroked);
  }
  engine->undo();
  EXPECT_FALSE(work().scribbles == stroked) << "the undo after freeing space did nothing";
  engine->redo();
  EXPECT_TRUE(work().scribbles == stroked);
  EXPECT_EQ(host->notStored.size(), 2u);
  ASSERT_TRUE(settle());
}

// An undo or redo finds nothing waiting, runs, and then cannot store its own step (a layer row
// of the mode switch it takes back): it is taken back and refused, the first one included.
TEST_F(FullDiskKeepsTheWork, AnUndoOrRedoThatCannotItselfBeStoredIsTakenBackAndSaid) {
  engine->setBlurMode(2);
  ASSERT_TRUE(settle());
  const ModeLayers switched = modeLayers();
  const int switchedCursor = cursor();
  {
    EXPECT_EQ(Doc_Flush(doc), 0);
    test::FileSizeLimit limit(0);
    engine->undo();
    EXPECT_EQ(Doc_Flush(doc), 0) << "nothing of the undo may wait to be stored";
  }
  ASSERT_EQ(host->notStored.size(), 1u);
  const std::string& text = host->notStored[0];
  EXPECT_EQ(text.rfind("The undo", 0), 0u) << text;
  EXPECT_NE(text.find("File too large"), std::string::npos) << text;
  EXPECT_NE(text.find("(ulimit -f)"), std::string::npos) << text;
  EXPECT_TRUE(modeLayers() == switched);
  EXPECT_EQ(cursor(), switchedCursor);

  // The facade's own redo, of a step taken back with room.
  ASSERT_EQ(Doc_UndoStroke(doc), 0);
  const ModeLayers undone = modeLayers();
  const int undoneCursor = cursor();
  ASSERT_FALSE(undone == switched);
  {
    test::FileSizeLimit limit(0);
    EXPECT_EQ(Doc_RedoStroke(doc), DOC_ERR_NOT_STORED);
    EXPECT_EQ(Doc_Flush(doc), 0) << "nothing of the redo may wait to be stored";
  }
  EXPECT_TRUE(modeLayers() == undone);
  EXPECT_EQ(cursor(), undoneCursor);
  EXPECT_EQ(Doc_RedoStroke(doc), 0);
  EXPECT_TRUE(modeLayers() == switched);
  ASSERT_TRUE(settle());
}

// What the user reads for each cause the document library reports: what happened, then what to do;
// freeing space only where space or a size limit is the cause, and nothing said twice.
TEST(NotStoredText, EachCauseSaysWhatHappenedAndWhatToDo) {
  const std::string head = "The stroke could not be stored in the working document";
  const struct {
    const char* cause;
    std::string why;  // as Doc_GetStoreFailure gives it
    std::string text;
  } cases[] = {
      {"no space", std::strerror(ENOSPC), ": No space left on device. Free some disk space and try again."},
      {"no inodes", std::string(std::strerror(ENOSPC)) + DOC_NO_FREE_INODES,
       ": No space left on device (no free inodes). The disk has no room for more files, whatever space is free: "
       "remove files you do not need and try again."},
      {"size limit", std::strerror(EFBIG),
       ": File too large. It has reached the file size limit this program runs under (ulimit -f): raise the limit "
       "and try again."},
      {"read-only disk", std::strerror(EROFS), ": Read-only file system. Make the disk it is on writable and try again."},
      {"folder removed and made again", std::string(std::strerror(ENOENT)) + DOC_FOLDER_MADE_AGAIN,
       ": the folder it was in had been removed. The folder and the document have been made again: try again."},
      {"folder removed and not made again", std::strerror(ENOENT),
       ": No such file or directory. The folder it was in has been removed: restart the program to go on working."},
      {"document replaced by another program", DOC_FILE_REPLACED,
       ": another file has taken its place. Save your picture, then restart the program to go on working."},
      {"folder refused: another user's", std::strerror(EACCES),
       ": Permission denied. Its folder, or one above it, belongs to another user or may not be written in: remove "
       "that folder or have it made yours, then try again."},
      {"folder refused: a link of another user's or a loop", std::strerror(ELOOP),
       ": Too many levels of symbolic links. A link on the way to its folder was made by another user, or the links "
       "there lead round in a loop: remove that link and try again."},
      {"no reason known", "", ". Try again."},
  };
  for (const auto& c : cases) EXPECT_EQ(ScribbleEngine::notStoredText("The stroke", c.why), head + c.text) << c.cause;
}

}  // namespace
}  // namespace focustest
