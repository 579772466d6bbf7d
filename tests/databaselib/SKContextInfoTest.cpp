/*
 * Tests a registry that ties shared objects to canvases. Canvases form a stack with one current
 * canvas, and each object is added and looked up under the current canvas with its own destroy
 * callback. Removing a canvas destroys that canvas's objects in the order they were added, prints
 * a warning when another canvas is still registered, and makes the remaining canvas current. The
 * objects here are ints whose destroy callback logs their values into g_destroyed, so each test
 * can check which objects were destroyed and in what order.
 */
#include "SKContextInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Objects are ints; destroying one logs its value.
std::vector<int> g_destroyed;
// Destroy callback given to AddObject. Because the object values 10, 11, 20 and 21 are all
// distinct, the log shows exactly which object went and when.
void destroyInt(void* object) { g_destroyed.push_back(*static_cast<int*>(object)); }

class ContextRegistry : public ::testing::Test {
 protected:
  // g_destroyed is global, and each fixture's registry destructor adds to it after its test ends,
  // so it must be cleared here before every test.
  void SetUp() override { g_destroyed.clear(); }

  // Returns everything RemoveCanvas printed to stdout; an empty string means it printed nothing.
  std::string removeCapturingOutput(const void* canvas) {
    ::testing::internal::CaptureStdout();
    registry.RemoveCanvas(canvas);
    return ::testing::internal::GetCapturedStdout();
  }

  // A registry built for the fixture rather than GetInstance, so the tests never touch the
  // process-wide one; the canvas ints serve only as distinct address keys.
  CSKContextInfo registry;
  int canvasA = 0, canvasB = 0;
  int filterA = 10, programA = 11, filterB = 20, programB = 21;
};

constexpr const char* kWarning = "waring! there is other object in CSKContextInfo.\n";

TEST_F(ContextRegistry, LookupsAreScopedToTheCurrentCanvas) {
  registry.SetCurrentCanvas(&canvasA);
  registry.AddObject(kSharedDefaultFilter, &filterA, destroyInt);
  EXPECT_EQ(registry.FindObject(kSharedDefaultFilter), &filterA);
  EXPECT_EQ(registry.FindObject(kSharedDefaultFilter), &filterA);
  EXPECT_EQ(registry.FindObject(kSharedTextStyle0), nullptr);

  registry.SetCurrentCanvas(&canvasB);
  // The same key under another canvas finds nothing, so lookups never fall through to canvasA's
  // records.
  EXPECT_EQ(registry.FindObject(kSharedDefaultFilter), nullptr);
  registry.AddObject(kSharedDefaultFilter, &filterB, destroyInt);
  EXPECT_EQ(registry.FindObject(kSharedDefaultFilter), &filterB);

  // Already on the stack: made current, not pushed again.
  registry.SetCurrentCanvas(&canvasA);
  EXPECT_EQ(registry.GetCanvasCount(), 2u);
  EXPECT_EQ(registry.FindObject(kSharedDefaultFilter), &filterA);
  // Switching the current canvas destroys nothing.
  EXPECT_TRUE(g_destroyed.empty());
}

TEST_F(ContextRegistry, RemovingTheNewerCanvasWarnsAndReturnsToTheOlder) {
  registry.SetCurrentCanvas(&canvasA);
  registry.AddObject(kSharedDefaultFilter, &filterA, destroyInt);
  registry.SetCurrentCanvas(&canvasB);
  registry.AddObject(kSharedDefaultFilter, &filterB, destroyInt);
  registry.AddObject(kSharedTextStyle0, &programB, destroyInt);

  EXPECT_EQ(removeCapturingOutput(&canvasB), kWarning);
  // Both of canvasB's objects are destroyed in the order they were added: 20, then 21.
  EXPECT_EQ(g_destroyed, (std::vector<int>{20, 21}));
  EXPECT_EQ(registry.GetCurrentCanvas(), &canvasA);
  EXPECT_EQ(registry.FindObject(kSharedDefaultFilter), &filterA);

  // After the last canvas is removed, no objects remain and there is no current canvas.
  EXPECT_EQ(removeCapturingOutput(&canvasA), "");
  EXPECT_EQ(registry.GetObjectCount(), 0u);
  EXPECT_EQ(registry.GetCurrentCanvas(), nullptr);
}

TEST_F(ContextRegistry, RemovingTheOlderCanvasDestroysOnlyItsRecords) {
  registry.SetCurrentCanvas(&canvasA);
  registry.AddObject(kSharedDefaultFilter, &filterA, destroyInt);
  registry.AddObject(kSharedTextStyle0, &programA, nullptr);
  registry.SetCurrentCanvas(&canvasB);
  registry.AddObject(kSharedDefaultFilter, &filterB, destroyInt);

  // Removing a canvas that is not current still warns, and leaves canvasB current.
  EXPECT_EQ(removeCapturingOutput(&canvasA), kWarning);
  EXPECT_EQ(g_destroyed, std::vector<int>{10});
  EXPECT_EQ(registry.GetCurrentCanvas(), &canvasB);
  EXPECT_EQ(registry.FindObject(kSharedDefaultFilter), &filterB);
  EXPECT_EQ(registry.GetObjectCount(), 1u);
}

TEST_F(ContextRegistry, RemovingTheOnlyCanvasLeavesNothingAndSaysNothing) {
  registry.SetCurrentCanvas(&canvasA);
  registry.AddObject(kSharedScratchTexture, &filterA, destroyInt);
  registry.AddObject(kSharedDefaultFilter, &programA, destroyInt);
  EXPECT_EQ(removeCapturingOutput(&canvasA), "");
  EXPECT_EQ(g_destroyed, (std::vector<int>{10, 11}));
  EXPECT_EQ(registry.GetObjectCount(), 0u);
  EXPECT_EQ(registry.GetCanvasCount(), 0u);
}

TEST_F(ContextRegistry, DestructorDestroysWhatRemainsInOrder) {
  {
    // The destructor destroys what is left across both canvases, oldest first, which gives 10 and
    // then 20.
    CSKContextInfo local;
    local.SetCurrentCanvas(&canvasA);
    local.AddObject(kSharedDefaultFilter, &filterA, destroyInt);
    local.SetCurrentCanvas(&canvasB);
    local.AddObject(kSharedDefaultFilter, &filterB, destroyInt);
  }
  EXPECT_EQ(g_destroyed, (std::vector<int>{10, 20}));
}

TEST_F(ContextRegistry, ProcessInstanceIsOne) {
  EXPECT_EQ(CSKContextInfo::GetInstance(), CSKContextInfo::GetInstance());
}

}  // namespace
