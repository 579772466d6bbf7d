// The registry on a fake module that logs its calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentRecords.h"
#include "PluginRegistry.h"

namespace {

// Every fake entry point appends one line here, so tests compare the exact sequence of calls;
// SetUp clears it.
std::vector<std::string> g_calls;
int g_instance = 0;
// fakeID reports this for any non-null instance and 0 for null; SetUp resets it to 3, the ID the
// tests register under.
int g_reportedID = 3;
// When set, fakeCreate returns null, so a test can see where the registry files a null instance.
bool g_createNull = false;

void* fakeCreate(void* document, void* window) {
  // Each flag prints as 0 or 1, so "create 11" means both document and window were non-null.
  g_calls.push_back("create " + std::to_string(document != nullptr) + std::to_string(window != nullptr));
  return g_createNull ? nullptr : &g_instance;
}
int fakeID(void* instance) {
  g_calls.push_back("id");
  return instance ? g_reportedID : 0;
}
int fakeCall(const char* name, void* instance) {
  // Any pointer other than &g_instance is logged as "null"; the fake returns 0 for a non-null
  // instance and −1 for null.
  g_calls.push_back(std::string(name) + (instance == &g_instance ? " instance" : " null"));
  return instance ? 0 : -1;
}
int fakeRun(void* instance) { return fakeCall("run", instance); }
int fakeStop(void* instance) { return fakeCall("stop", instance); }
int fakeRelease(void* instance) { return fakeCall("release", instance); }
int fakeUndo(void* instance, myeventinfo* event) {
  // The event's Para1, truncated to int, becomes part of the logged name, showing which record
  // reached the plugin.
  return fakeCall(("undo " + std::to_string(int(event->Para1))).c_str(), instance);
}

SK_PLUGIN_MODULE fakeModule() {
  SK_PLUGIN_MODULE module;
  module.pfnCreate = fakeCreate;
  module.pfnGetPluginID = fakeID;
  module.pfnRun = fakeRun;
  module.pfnStop = fakeStop;
  module.pfnRelease = fakeRelease;
  module.pfnUndo = fakeUndo;
  return module;
}

class PluginRegistry : public testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_reportedID = 3;
    g_createNull = false;
  }
  CPluginRegistry registry;
  // Only the addresses matter: they are passed to create, which logs that they are non-null.
  int document = 0, window = 0;
};

TEST_F(PluginRegistry, RegisterCreatesThenAsksTheIdAndKeepsTheInstance) {
  EXPECT_EQ(registry.Register(fakeModule(), &document, &window), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"create 11", "id"}));
  EXPECT_TRUE(registry.IsRegistered(3));
  EXPECT_EQ(registry.Find(3).hPlugin, &g_instance);
}

TEST_F(PluginRegistry, UnknownIdsCallNothingAndAddNoEntry) {
  registry.Register(fakeModule(), &document, &window);
  // Clearing after Register leaves only calls the unknown-ID operations might make.
  g_calls.clear();
  EXPECT_EQ(registry.Run(2), 0);
  EXPECT_EQ(registry.Stop(2), 0);
  EXPECT_EQ(registry.Unregister(2), 0);
  myeventinfo event;
  event.EventClass = kPluginEventClass;
  // Para2 picks the plugin ID; 2 is not registered.
  event.Para2 = 2.0f;
  registry.Dispatch(CPluginRegistry::Step::kUndo, event);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(registry.GetCount(), 1u);
}

TEST_F(PluginRegistry, RunStopAndUnregisterTwiceReleaseOnce) {
  registry.Register(fakeModule(), &document, &window);
  g_calls.clear();
  registry.Run(3);
  registry.Stop(3);
  registry.Unregister(3);
  // The second Unregister finds nothing, so release appears once.
  registry.Unregister(3);
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"run instance", "stop instance", "release instance"}));
  EXPECT_EQ(registry.GetCount(), 0u);
}

TEST_F(PluginRegistry, NullInstanceSitsUnderIdZero) {
  // With a null instance fakeID reports 0, so the entry lands under ID 0 instead of 3.
  g_createNull = true;
  registry.Register(fakeModule(), &document, &window);
  EXPECT_TRUE(registry.IsRegistered(0));
  EXPECT_FALSE(registry.IsRegistered(3));
  EXPECT_EQ(registry.Find(0).hPlugin, nullptr);
}

TEST_F(PluginRegistry, SecondModuleUnderOneIdReplacesWithoutReleasing) {
  registry.Register(fakeModule(), &document, &window);
  SK_PLUGIN_MODULE second = fakeModule();
  // Run pointing at fakeStop lets the log show which module's table serves ID 3 afterwards.
  second.pfnRun = fakeStop;
  registry.Register(second, &document, &window);
  EXPECT_EQ(registry.GetCount(), 1u);
  g_calls.clear();
  registry.Run(3);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"stop instance"}));
}

TEST_F(PluginRegistry, DispatchByTruncatedPara2GivesTheEventRecord) {
  registry.Register(fakeModule(), &document, &window);
  g_calls.clear();
  myeventinfo event;
  event.EventClass = kPluginEventClass;
  event.Para1 = 42.0f;
  // 3.9 truncates to 3, the registered ID; rounding would pick the unregistered 4.
  event.Para2 = 3.9f;
  registry.Dispatch(CPluginRegistry::Step::kUndo, event);
  // No redo entry: nothing.
  registry.Dispatch(CPluginRegistry::Step::kRedo, event);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"undo 42 instance"}));
}

}  // namespace
