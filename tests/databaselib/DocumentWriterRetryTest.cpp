// A writer that cannot store what is queued (a file size limit standing in for a full disk): it
// pauses between tries rather than spinning, a wait makes it try at once rather than after its
// pause, and once there is room it stores the kept work by itself.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Database.h"
#include "DocumentTestFiles.h"
#include "FileSizeLimit.h"
#include "TempDir.h"
#include "TimeLimits.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class FailingWriter : public testing::Test {
 protected:
  void SetUp() override {
    db.WaitQueuesEmpty();
    limit.emplace(0);
    const auto cell = docfix::cellPattern(7);
    db.AddCellToQueue(cell.data(), 1, 2, 1, 1);
    ASSERT_EQ(db.WaitQueuesEmpty(), 0);
    ASSERT_EQ(db.GetStoreFailure(), "File too large");
  }

  test::TempDir dir;
  std::filesystem::path path = dir / "doc.skdb";
  CDatabase db{path.string()};
  std::optional<test::FileSizeLimit> limit;
};

TEST_F(FailingWriter, PausesBetweenTriesRatherThanSpinning) {
  const auto cpuBefore = test::processCpuTime();
  std::this_thread::sleep_for(2s);
  const auto cpu = test::processCpuTime() - cpuBefore;
  // Two or three tries of one cell; a spinning writer takes nearly all of the 2 s.
  EXPECT_LT(cpu, 500ms) << std::chrono::duration_cast<std::chrono::milliseconds>(cpu).count()
                        << " ms of CPU";
  EXPECT_FALSE(db.IsQueueEmpty());
}

TEST_F(FailingWriter, AWaitTriesAtOnceRatherThanAfterThePause) {
  const auto start = Clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(db.WaitQueuesEmpty(), 0) << "wait " << i;
  // Each wait that sat out the pause would take about 1 s.
  EXPECT_LT(Clock::now() - start, 2500ms);
}

TEST_F(FailingWriter, StoresTheKeptWorkByItselfOnceThereIsRoom) {
  limit.reset();
  // Nothing here waits for the writer: it tries again after its pause of about 1 s.
  const auto deadline = Clock::now() + 10s;
  while (!db.IsQueueEmpty() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(db.IsQueueEmpty());
  const CellBytes cell = docfix::cellPattern(7);
  docfix::RawDb raw(path);
  EXPECT_EQ(raw.cellBytes(1, 1, 2), std::vector<std::uint8_t>(cell.begin(), cell.end()));
}

// A close that cannot store what is queued says what it leaves out, and why.
TEST(ClosingFailingWriter, NamesWhatItLeavesOut) {
  test::TempDir dir;
  auto db = std::make_unique<CDatabase>((dir / "doc.skdb").string());
  ASSERT_TRUE(db->IsOpen());
  test::FileSizeLimit limit(0);
  const auto cell = docfix::cellPattern(7);
  for (int x : {1, 2}) db->AddCellToQueue(cell.data(), x, 2, 1, 1);
  myeventinfo event;
  event.EventIndex = 1;
  db->AddEvent(event);
  // Into a pipe: a file to capture it in could not grow either.
  int lines[2];
  ASSERT_EQ(pipe(lines), 0);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(lines[1], STDOUT_FILENO);
  db.reset();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(lines[1]);
  std::string printed;
  char buffer[512];
  for (ssize_t n; (n = read(lines[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, n);
  close(lines[0]);
  EXPECT_NE(printed.find("database: closing with 2 cells, 1 events and 0 layer rows not stored: File too large\n"),
            std::string::npos)
      << printed;
}

}  // namespace
