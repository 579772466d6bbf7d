// A worker thread reads a layer back while the drawing thread paints, deletes that layer and
// undoes the delete: every read sees a whole layer or none.
#include <algorithm>
#include <atomic>
#include <thread>

#include "CanvasFixture.h"

using canvasfix::ReadLayer;
using canvasfix::Solid;

namespace {

using CanvasWorkerRead = CanvasTest;

TEST_F(CanvasWorkerRead, ReadsRaceDeletesAndUndosSafely) {
  constexpr LayerRect kArea{0, 0, 512, 512};
  const int b = canvas->Layer_Add(1, 0);
  // The test needs a known id to delete and restore; on a fresh canvas the new layer gets 2.
  ASSERT_EQ(b, 2);
  std::vector<std::uint8_t> pattern(std::size_t(512) * 512 * 4);
  // A pattern that varies over the whole layer, with alpha forced to 255. A torn or mixed read
  // therefore differs from before.
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = std::uint8_t(i * 7 + (i >> 11));
  for (std::size_t i = 3; i < pattern.size(); i += 4) pattern[i] = 255;
  canvas->SetRecordMode(1);
  ASSERT_EQ(canvas->LayerPaint_ImportImageData(b, pattern.data(), 512, 512, 0, 0), 0);
  const auto before = ReadLayer(*canvas, b, kArea);

  std::atomic<bool> stop{false};
  std::atomic<int> whole{0}, none{0}, unexpected{0};
  std::thread worker([&] {
    std::vector<std::uint8_t> buffer(std::size_t(512) * 512 * 4);
    while (!stop.load()) {
      std::fill(buffer.begin(), buffer.end(), 0);
      const int rc = canvas->Layer_CopyToContinuousMemory(b, kArea, buffer.data());
      // A read counts as whole only with 0 and exactly the original bytes, and as none only with
      // −1 and a buffer still zero. Anything else is counted as unexpected.
      if (rc == 0 && buffer == before)
        whole.fetch_add(1);
      else if (rc == -1 && canvasfix::AllZero(buffer))
        none.fetch_add(1);
      else
        unexpected.fetch_add(1);
    }
  });
  for (int round = 0; round < 50; ++round) {
    canvas->SetRecordMode(1);
    canvas->Layer_SetActive(1);
    Line(-100, -100 + round, 40);
    canvas->SetRecordMode(1);
    // Each round logs a stroke on layer 1, then deletes b and undoes the delete, so the worker
    // reads across both states 50 times.
    ASSERT_EQ(canvas->Layer_Delete(b), 0);
    ASSERT_EQ(canvas->UndoStroke(), 0);
    ASSERT_NE(canvas->Layer_Find(b), nullptr);
  }
  stop = true;
  worker.join();
  // At least one whole read shows the worker ran while the layer existed.
  EXPECT_GT(whole.load(), 0);
  EXPECT_EQ(unexpected.load(), 0) << whole.load() << " whole, " << none.load() << " none";
  EXPECT_EQ(ReadLayer(*canvas, b, kArea), before);
}

}  // namespace
