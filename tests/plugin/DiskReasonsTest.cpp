// The engine's stroke, preset and undo on a working document whose disk turns read-only or runs
// out of inodes (a tmpfs of the test's own under the document): each refusal names the disk's real
// reason with advice that fits it. An import whose scaled copy finds the temporary disk full says
// so.
#include <optional>

#include "CutFixture.h"
#include "FocusEngineFixture.h"
#include "PrivateMounts.h"

namespace focustest {
namespace {

namespace fs = std::filesystem;

// A photo with a stroke in cut-out mode, then switched to blur-level mode.
class WorkedOnDocument : public FocusEngineTest {
 protected:
  void SetUp() override {
    FocusEngineTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(importCutPhoto(640, 480), 0);
    ASSERT_TRUE(settle());
    engine->setBlurMode(1);
    engine->changeBrush("pen_1.bru");
    strokeThroughEngine({{200, 200}, {300, 220}});
    // The undo below takes back this switch, which writes a layer row.
    engine->setBlurMode(2);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(host->notStored.empty());
  }

  // A stroke, a preset and an undo: the alerts they gave.
  std::vector<std::string> strokePresetAndUndo() {
    host->notStored.clear();
    strokeThroughEngine({{150, 300}, {400, 320}});
    engine->setBlurType(3);
    engine->undo();
    EXPECT_TRUE(settle());
    return host->notStored;
  }
};

// On a tmpfs of its own, mounted where the document goes.
class WorkingDiskTurns : public WorkedOnDocument {
 protected:
  void SetUp() override {
    if (!test::privateMountsRefusal().empty()) GTEST_SKIP() << "no tmpfs: " << test::privateMountsRefusal();
    disk.emplace(dir.path(), std::size_t(256) << 20, 256);
    ASSERT_TRUE(disk->ok()) << disk->error();
    WorkedOnDocument::SetUp();
  }

  void expectRefusals(const std::string& reasonAndAdvice) {
    const std::vector<std::string> alerts = strokePresetAndUndo();
    ASSERT_EQ(alerts.size(), 3u);
    const char* const what[] = {"The stroke", "The blur type", "The undo"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(alerts[i], std::string(what[i]) + " could not be stored in the working document: " + reasonAndAdvice);
      EXPECT_EQ(alerts[i].find("Free some disk space"), std::string::npos) << alerts[i];
    }
  }

  std::optional<test::Tmpfs> disk;
};

TEST_F(WorkingDiskTurns, ReadOnlyRefusalsSayTheDiskIsReadOnly) {
  ASSERT_TRUE(disk->makeReadOnly(dir.path())) << disk->error();
  expectRefusals("Read-only file system. Make the disk it is on writable and try again.");
}

TEST_F(WorkingDiskTurns, OutOfInodesRefusalsSayToRemoveFiles) {
  ASSERT_TRUE(disk->useUpInodes()) << disk->error();
  expectRefusals(
      "No space left on device (no free inodes). The disk has no room for more files, whatever space is free: "
      "remove files you do not need and try again.");
}

// A photo over the size limit on a full temporary disk: its scaled copy cannot be written, and the
// alert says so rather than calling the photo damaged.
class FullTemporaryDisk : public FocusEngineTest {
 protected:
  void SetUp() override {
    if (!test::privateMountsRefusal().empty()) GTEST_SKIP() << "no tmpfs: " << test::privateMountsRefusal();
    disk.emplace(privateTemp.path(), std::size_t(4) << 20);
    ASSERT_TRUE(disk->ok()) << disk->error();
    FocusEngineTest::SetUp();
  }
  std::optional<test::Tmpfs> disk;
};

TEST_F(FullTemporaryDisk, APhotoWhoseScaledCopyCannotBeWrittenSaysWhy) {
  const fs::path photo = dir / "big.jpg";
  writePhoto(photo, test::makeCutFixture(2400, 1600).image, "jpg");
  ASSERT_FALSE(host->photoResizeFolder().empty());
  ASSERT_TRUE(disk->useUpBytes()) << disk->error();

  EXPECT_EQ(engine->importImage(photo.string()), -1);
  EXPECT_EQ(engine->importRefusal(),
            "The scaled copy of \u201Cbig.jpg\u201D could not be written: No space left on device. Free some disk "
            "space and try again.");
  EXPECT_TRUE(fs::is_empty(host->photoResizeFolder())) << "no half copy stays behind";
}

}  // namespace
}  // namespace focustest
