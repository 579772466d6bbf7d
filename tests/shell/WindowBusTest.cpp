// The window notification centre: its rules as one table, its hook, and posting from threads.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "WindowNotificationCenter.h"

namespace {

// Observers are told apart by their target's address; each writes its letter to the log.
struct Recorder {
  // Each case gets its own centre rather than the shared one, so no case sees another case's
  // observers.
  WindowNotificationCenter center;
  std::string log;
  // Only the letters A to D are valid: a letter's index into this array gives the address that
  // acts as its target.
  char targets[4] = {'A', 'B', 'C', 'D'};

  const void* target(char letter) { return &targets[letter - 'A']; }
  // Each delivery appends the letter, then the payload's text if there is one, then runs `also`.
  // This lets a case add or remove observers in the middle of a post.
  void add(char letter, const char* name, std::function<void()> also = {}) {
    center.addObserver(target(letter), name, [this, letter, also](const QVariant& object) {
      log += letter;
      if (object.isValid()) log += object.toString().toStdString();
      if (also) also();
    });
  }
};

struct RuleCase {
  const char* name;
  std::function<void(Recorder&)> run;
  const char* expectedLog;
};

// gtest prints the case by its name in failure messages instead of as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class WindowBusRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(WindowBusRules, DeliverAsTheCentreSays) {
  Recorder r;
  GetParam().run(r);
  EXPECT_EQ(r.log, GetParam().expectedLog);
}

const RuleCase kRules[] = {
    {"registration_order",
     [](Recorder& r) {
       // Delivery follows the order of addition, C then A then B, not the order of the target
       // addresses.
       r.add('C', "n");
       r.add('A', "n");
       r.add('B', "n");
       r.center.post("n");
     },
     "CAB"},
    {"second_registration_of_target_and_name_ignored",
     [](Recorder& r) {
       // Adding A for "n" a second time changes nothing. A's entry for "m" is separate, so posting
       // "n" logs a single "A".
       r.add('A', "n");
       r.add('A', "n");
       r.add('A', "m");
       r.center.post("n");
     },
     "A"},
    {"payload_reaches_every_observer",
     [](Recorder& r) {
       r.add('A', "n");
       r.add('B', "n");
       r.center.post("n", QStringLiteral("x"));
     },
     "AxBx"},
    {"other_names_and_unobserved_names_reach_nobody",
     [](Recorder& r) {
       r.add('A', "n");
       r.center.post("m");
       r.center.post("nn");
     },
     ""},
    {"observer_added_during_a_post_waits_for_the_next",
     [](Recorder& r) {
       // B is added inside A's callback. The first post therefore reaches only A, and the second
       // reaches both: "A|AB".
       r.add('A', "n", [&r] { r.add('B', "n"); });
       r.center.post("n");
       r.log += '|';
       r.center.post("n");
     },
     "A|AB"},
    {"observer_removed_during_a_post_is_not_called_later_in_it",
     [](Recorder& r) {
       r.add('A', "n", [&r] { r.center.removeObserver(r.target('B'), "n"); });
       r.add('B', "n");
       r.center.post("n");
     },
     "A"},
    {"observer_removing_itself_during_a_post",
     [](Recorder& r) {
       // A removes itself mid-post, yet B is still called in that post. The second post reaches
       // only B: "ABB".
       r.add('A', "n", [&r] { r.center.removeObserver(r.target('A'), "n"); });
       r.add('B', "n");
       r.center.post("n");
       r.center.post("n");
     },
     "ABB"},
    {"removal_by_target_and_name_keeps_the_rest",
     [](Recorder& r) {
       r.add('A', "n");
       r.add('A', "m");
       r.add('B', "n");
       r.center.removeObserver(r.target('A'), "n");
       r.center.post("n");
       r.center.post("m");
     },
     "BA"},
    {"removal_by_target_takes_all_its_names",
     [](Recorder& r) {
       r.add('A', "n");
       r.add('A', "m");
       r.add('B', "m");
       // removeObservers returns how many entries it removed, here 2 for A's two names. The log
       // then shows only B's delivery for "m": "2B".
       r.log += std::to_string(r.center.removeObservers(r.target('A')));
       r.center.post("n");
       r.center.post("m");
     },
     "2B"},
    {"removed_observer_can_register_again_at_the_end",
     [](Recorder& r) {
       // A registered again goes after B, which gives "BA".
       r.add('A', "n");
       r.add('B', "n");
       r.center.removeObserver(r.target('A'), "n");
       r.add('A', "n");
       r.center.post("n");
     },
     "BA"},
};

// Each instance is named after its case, so failures name the rule they broke.
INSTANTIATE_TEST_SUITE_P(WindowBus, WindowBusRules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

// The hook fires when "n" gets its first observer, not for A's "m" and not for B. It also does not
// fire again when "n" loses all its observers and C registers. Its post reaches A, which gives
// "Ah".
TEST(WindowBus, HookFiresOnceWhenTheNameGetsItsFirstObserver) {
  Recorder r;
  int fired = 0;
  r.center.setFirstObserverHook("n", [&] {
    // It runs after the registration, outside the lock: the observer is there and posting works.
    ++fired;
    r.center.post("n", QStringLiteral("h"));
  });
  r.add('A', "m");
  EXPECT_EQ(fired, 0);
  r.add('A', "n");
  r.add('B', "n");
  r.center.removeObservers(r.target('A'));
  r.center.removeObservers(r.target('B'));
  r.add('C', "n");
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(r.log, "Ah");
}

// A hook set on a name that already has observers fires at once. A hook removed before its name is
// observed never fires.
TEST(WindowBus, HookFiresAtOnceForAnObservedNameAndCanBeDropped) {
  Recorder r;
  r.add('A', "n");
  int fired = 0;
  r.center.setFirstObserverHook("n", [&] { ++fired; });
  EXPECT_EQ(fired, 1);
  r.center.setFirstObserverHook("m", [&] { ++fired; });
  r.center.removeFirstObserverHook("m");
  r.add('A', "m");
  EXPECT_EQ(fired, 1);
}

// The removed "a" no longer appears. observerCount counts entries across all targets: A's "z" and
// "m" plus B's "y" make 3.
TEST(WindowBus, ReportsWhatATargetObservesInRegistrationOrder) {
  Recorder r;
  r.add('A', "z");
  r.add('B', "y");
  r.add('A', "a");
  r.add('A', "m");
  r.center.removeObserver(r.target('A'), "a");
  EXPECT_EQ(r.center.observedNames(r.target('A')), (std::vector<std::string>{"z", "m"}));
  EXPECT_EQ(r.center.observerCount(), 3u);
  EXPECT_TRUE(r.center.hasObservers("y"));
  EXPECT_FALSE(r.center.hasObservers("a"));
}

// Four threads post 10000 times each to "n" while the main thread keeps adding and removing eight
// other observers. The first observer must see every post, 4 x 10000 = 40000, and must be the only
// one left at the end.
TEST(WindowBus, ThreadsPostingWhileObserversComeAndGoLoseNoDelivery) {
  WindowNotificationCenter center;
  std::atomic<int> delivered{0};
  int stable = 0;
  center.addObserver(&stable, "n", [&](const QVariant&) { delivered.fetch_add(1, std::memory_order_relaxed); });

  constexpr int kThreads = 4, kPosts = 10000;
  std::atomic<bool> go{false};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPosts; ++i) center.post("n", i);
    });
  }
  go = true;
  int others[8];
  std::atomic<int> otherCalls{0};
  for (int round = 0; round < 2000; ++round) {
    // On odd rounds the others join "n", so they enter the same list that the posters' deliveries
    // walk through.
    for (int& o : others) center.addObserver(&o, round % 2 ? "n" : "m", [&](const QVariant&) { ++otherCalls; });
    center.post("m");
    for (int& o : others) center.removeObservers(&o);
  }
  for (auto& p : posters) p.join();

  EXPECT_EQ(delivered.load(), kThreads * kPosts);
  EXPECT_EQ(center.observerCount(), 1u);
}

}  // namespace
