// The worker's hand-overs through the real notification centre, bridge and engine, with no
// display: a poster thread plays the matting callbacks while the test's thread issues request
// numbers and lets the bridge drain.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "HandOverBridge.h"
#include "QuietResultView.h"
#include "ScribbleEngine.h"
#include "TimeLimits.h"
#include "WindowNotificationCenter.h"

namespace {

class RecordingResultView final : public QuietResultView {
 public:
  void setImage(SharedFocusImage cutOut) override {
    if (cutOut) shown.push_back(std::move(cutOut));
  }

  std::vector<SharedFocusImage> shown;
};

// A cut-out whose pixels spell its number and the order it was posted in.
SharedFocusImage numberedImage(std::uint64_t number, std::uint64_t serial = 0) {
  auto image = std::make_shared<FocusImage>();
  image->width = 4;
  image->height = 1;
  image->pixels.resize(16);
  std::memcpy(image->pixels.data(), &number, sizeof number);
  std::memcpy(image->pixels.data() + 8, &serial, sizeof serial);
  return image;
}

std::uint64_t serialOf(const FocusImage& image) {
  std::uint64_t serial = 0;
  std::memcpy(&serial, image.pixels.data() + 8, sizeof serial);
  return serial;
}

std::uint64_t numberOf(const FocusImage& image) {
  std::uint64_t number = 0;
  std::memcpy(&number, image.pixels.data(), sizeof number);
  return number;
}

// Mask pictures from malloc, each with a serial of its own whose frees are counted.
struct FreeCounter {
  std::mutex mutex;
  std::map<int, int> frees;  // serial -> frees
  int made = 0;
};

TrimapMask numberedMask(std::uint64_t number, FreeCounter& counter) {
  auto* bytes = static_cast<std::uint8_t*>(std::malloc(16));
  std::memset(bytes, 0, 16);
  std::memcpy(bytes, &number, sizeof number);
  int serial = 0;
  {
    std::lock_guard lock(counter.mutex);
    serial = counter.made++;
  }
  std::memcpy(bytes + 8, &serial, sizeof serial);
  TrimapMask mask;
  mask.width = 2;
  mask.height = 2;
  mask.bytes = std::shared_ptr<const std::uint8_t>(bytes, [&counter, serial](const std::uint8_t* p) {
    {
      std::lock_guard lock(counter.mutex);
      ++counter.frees[serial];
    }
    std::free(const_cast<std::uint8_t*>(p));
  });
  return mask;
}

int serialOf(const TrimapMask& mask) {
  int serial = 0;
  std::memcpy(&serial, mask.bytes.get() + 8, sizeof serial);
  return serial;
}

std::uint64_t numberOf(const TrimapMask& mask) {
  std::uint64_t number = 0;
  std::memcpy(&number, mask.bytes.get(), sizeof number);
  return number;
}

TEST(FocusHandOver, StormShowsAndKeepsOnlyTheNewestOncePerPayload) {
  constexpr int kPosts = 20000;
  FreeCounter counter;
  std::vector<std::uint64_t> posted;
  std::vector<std::pair<int, std::uint64_t>> kept;  // serial, number
  std::vector<SharedFocusImage> shown;
  {
    auto& centre = WindowNotificationCenter::shared();
    RecordingResultView view;
    ScribbleEngine engine(nullptr);
    engine.setShowImageView(&view);
    HandOverBridge bridge(engine, centre);

    std::atomic<bool> done{false};
    std::thread poster([&] {
      for (int i = 0; i < kPosts; ++i) {
        const std::uint64_t number = engine.newestRequestNumber();
        posted.push_back(number);
        if (i % 2 == 0)
          centre.post("displayMattImage", HandOverBridge::cutOutPayload(engine, numberedImage(number, i + 1), number));
        else
          centre.post("refreshTrimapMask",
                      HandOverBridge::trimapMaskPayload(engine, numberedMask(number, counter), number));
      }
      done = true;
    });

    const auto noteKept = [&] {
      const TrimapMask mask = engine.keptTrimapMask();
      if (mask && (kept.empty() || kept.back().first != serialOf(mask)))
        kept.emplace_back(serialOf(mask), numberOf(mask));
    };
    for (int i = 0; !done; ++i) {
      if (i % 3 == 0) engine.stopCutOutImageThread();  // a new number
      QCoreApplication::processEvents();
      noteKept();
    }
    poster.join();

    // One more of each kind under the final number: both must arrive.
    const std::uint64_t last = engine.newestRequestNumber();
    centre.post("displayMattImage", HandOverBridge::cutOutPayload(engine, numberedImage(last, kPosts + 1), last));
    centre.post("refreshTrimapMask", HandOverBridge::trimapMaskPayload(engine, numberedMask(last, counter), last));
    // Until both are drained: a mask of the poster's under the same number may have been kept
    // already, so the kept number alone does not tell.
    const auto deadline = std::chrono::steady_clock::now() + test::kHangLimit;
    do {
      QCoreApplication::processEvents();
      noteKept();
    } while (!(engine.isEndThreadStatus() && engine.keptTrimapMaskNumber() == last) &&
             std::chrono::steady_clock::now() < deadline);
    shown = view.shown;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(numberOf(*shown.back()), last);
    EXPECT_EQ(engine.shownCutOutNumber(), last);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back().second, last);
    engine.releaseData();
  }

  // Shown in rising order, each picture at most once: later posts, never lower numbers.
  for (std::size_t i = 1; i < shown.size(); ++i) {
    EXPECT_LT(serialOf(*shown[i - 1]), serialOf(*shown[i])) << "at " << i;
    EXPECT_LE(numberOf(*shown[i - 1]), numberOf(*shown[i])) << "at " << i;
  }
  for (std::size_t i = 1; i < kept.size(); ++i) {
    EXPECT_LT(kept[i - 1].first, kept[i].first);
    EXPECT_LE(kept[i - 1].second, kept[i].second);
  }
  // Every posted one that was not shown is older than the last shown one.
  const std::uint64_t lastShown = numberOf(*shown.back());
  for (std::uint64_t number : posted) EXPECT_LE(number, lastShown);

  std::lock_guard lock(counter.mutex);
  EXPECT_EQ(int(counter.frees.size()), counter.made) << "every mask picture freed";
  for (const auto& [serial, frees] : counter.frees) EXPECT_EQ(frees, 1) << "mask " << serial;
}

TEST(FocusHandOver, LaterPayloadOfTheSameRequestReplacesTheParkedOne) {
  // One request's chain hands over the working-size cut-out and later the full-size one under the
  // same number; a drain that comes after both must show the full-size one.
  auto& centre = WindowNotificationCenter::shared();
  RecordingResultView view;
  ScribbleEngine engine(nullptr);
  engine.setShowImageView(&view);
  HandOverBridge bridge(engine, centre);
  const std::uint64_t number = engine.newestRequestNumber();
  centre.post("displayMattImage", HandOverBridge::cutOutPayload(engine, numberedImage(number, 1), number));
  centre.post("displayMattImage", HandOverBridge::cutOutPayload(engine, numberedImage(number, 2), number));
  QCoreApplication::processEvents();
  ASSERT_EQ(view.shown.size(), 1u);
  EXPECT_EQ(serialOf(*view.shown[0]), 2u);
}

TEST(FocusHandOver, WakeUpsLeftWhenTheBridgeGoesDeliverNothing) {
  auto& centre = WindowNotificationCenter::shared();
  RecordingResultView view;
  ScribbleEngine engine(nullptr);
  engine.setShowImageView(&view);
  const std::uint64_t number = engine.newestRequestNumber();
  {
    HandOverBridge bridge(engine, centre);
    std::thread poster([&] {
      centre.post("displayMattImage", HandOverBridge::cutOutPayload(engine, numberedImage(number), number));
    });
    poster.join();
    EXPECT_FALSE(engine.isEndThreadStatus()) << "parked and waiting";
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(view.shown.empty());
  // Nothing observes any more: a later post parks nothing.
  engine.drainHandOvers();
  view.shown.clear();
  centre.post("displayMattImage", HandOverBridge::cutOutPayload(engine, numberedImage(number), number));
  engine.drainHandOvers();
  EXPECT_TRUE(view.shown.empty());
}

TEST(FocusHandOver, AnotherEnginesPayloadsAreIgnored) {
  auto& centre = WindowNotificationCenter::shared();
  RecordingResultView view, otherView;
  ScribbleEngine engine(nullptr), other(nullptr);
  engine.setShowImageView(&view);
  other.setShowImageView(&otherView);
  HandOverBridge bridge(engine, centre);
  const std::uint64_t number = other.newestRequestNumber();
  centre.post("displayMattImage", HandOverBridge::cutOutPayload(other, numberedImage(number), number));
  QCoreApplication::processEvents();
  engine.drainHandOvers();
  other.drainHandOvers();
  EXPECT_TRUE(view.shown.empty());
  EXPECT_TRUE(otherView.shown.empty());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
