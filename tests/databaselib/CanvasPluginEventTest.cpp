// Plug-in events in the canvas's log: logged on the plug-in's behalf, handed back on undo and redo.
#include "CanvasFixture.h"

using canvasfix::Events;

namespace {

// One call into the module: which entry ran, the instance it got, and a copy of the event.
struct Seen {
  std::string entry;
  void* instance;
  myeventinfo event;
};
// The module entries are plain functions, so the state they share with the tests lives in globals;
// SetUp resets these for each test.
std::vector<Seen> g_seen;
CPaintCanvas* g_canvas = nullptr;
bool g_undoFurther = false;
int g_instance = 0;

void* create(void*, void*) { return &g_instance; }
// Any instance made by create registers under id 3, which is what Find(3) is checked against.
int pluginID(void* instance) { return instance ? 3 : 0; }
int undo(void* instance, myeventinfo* event) {
  g_seen.push_back({"undo", instance, *event});
  // When g_undoFurther is set, this entry calls back into the canvas to undo a further step from
  // inside an undo.
  if (g_undoFurther) g_canvas->UndoStroke();
  return 0;
}
int redo(void* instance, myeventinfo* event) {
  g_seen.push_back({"redo", instance, *event});
  return 0;
}

class PluginRegistryEvents : public CanvasTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first so that the canvas exists before the module is registered on it.
    CanvasTest::SetUp();
    g_seen.clear();
    g_canvas = canvas.get();
    g_undoFurther = false;
    SK_PLUGIN_MODULE module;
    module.pfnCreate = create;
    module.pfnGetPluginID = pluginID;
    module.pfnUndo = undo;
    module.pfnRedo = redo;
    canvas->Plugin_Register(module, canvas.get(), nullptr);
  }

  // A stroke, a plug-in event of id pluginId, and a later action that moves the end past it.
  int LogPluginEventBetween(float pluginId) {
    Line(0, 0, 3);
    myeventinfo event;
    event.EventClass = kEventPlugin;
    event.Para1 = 42.0f;
    event.Para2 = pluginId;
    event.FileName = "mine";
    // AddPluginEvent writes the logged index back into event.EventIndex.
    canvas->AddPluginEvent(&event);
    const int index = event.EventIndex;
    canvas->SetRecordMode(1);
    // The visibility change is logged after the plug-in event, so a first undo reverses it without
    // calling the module.
    canvas->Layer_SetVisible(1, 0);
    return index;
  }
};

TEST_F(PluginRegistryEvents, UndoAndRedoHandTheLoggedEventToTheModule) {
  const int index = LogPluginEventBetween(3.0f);
  EXPECT_EQ(canvas->GetPlugins().Find(3).hPlugin, &g_instance);
  EXPECT_EQ(canvas->UndoStroke(), 0);  // the visibility
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(canvas->UndoStroke(), 0);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].entry, "undo");
  EXPECT_EQ(g_seen[0].instance, &g_instance);
  EXPECT_EQ(g_seen[0].event.EventIndex, index);
  EXPECT_EQ(g_seen[0].event.Para1, 42.0f);
  EXPECT_EQ(g_seen[0].event.FileName, "mine");
  // Undo stops right before the plug-in event, at index - 1.
  EXPECT_EQ(canvas->GetCurEventIndex(), index - 1);

  EXPECT_EQ(canvas->RedoStroke(), 0);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].entry, "redo");
  EXPECT_EQ(g_seen[1].event.EventIndex, index);
}

TEST_F(PluginRegistryEvents, UndoEntryCallingUndoReversesOneMoreStep) {
  const int index = LogPluginEventBetween(3.0f);
  canvas->UndoStroke();
  g_undoFurther = true;
  EXPECT_EQ(canvas->UndoStroke(), 0);
  EXPECT_EQ(g_seen.size(), 1u);
  // The stroke before the plug-in event went too.
  EXPECT_LT(canvas->GetCurEventIndex(), index - 1);
  // Add is 1, the stroke 2 to 6, the plug-in event 7 and the visibility 8; the nested undo also
  // reverses the stroke, leaving the cursor at 1 with only one module call.
  EXPECT_EQ(canvas->GetCurEventIndex(), 1);
}

TEST_F(PluginRegistryEvents, EventOfAnUnregisteredIdIsSteppedOver) {
  // No module has id 5, so undo steps over the event without calling anything and still returns 0.
  const int index = LogPluginEventBetween(5.0f);
  canvas->UndoStroke();
  EXPECT_EQ(canvas->UndoStroke(), 0);
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(canvas->GetCurEventIndex(), index - 1);
}

TEST_F(PluginRegistryEvents, NothingIsLoggedWhileNotRecording) {
  Line(0, 0, 3);
  canvas->UndoStroke();
  const std::size_t events = Events(*canvas).size();
  const int cursor = canvas->GetCurEventIndex(), newest = canvas->GetMaxEventIndex();
  myeventinfo event;
  event.EventClass = kEventPlugin;
  event.Para2 = 3.0f;
  // The call returns 0 while undone and not recording, but the log, the cursor and the maximum
  // stay unchanged.
  EXPECT_EQ(canvas->AddPluginEvent(&event), 0);
  EXPECT_EQ(Events(*canvas).size(), events);
  EXPECT_EQ(canvas->GetCurEventIndex(), cursor);
  EXPECT_EQ(canvas->GetMaxEventIndex(), newest);
}

}  // namespace
