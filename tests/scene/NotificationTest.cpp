/*
 * Tests the shared NotificationCenter through a plain Observer that logs its name into g_calls and
 * remembers the object it was handed. The centre is one object for the whole process, so the
 * fixture clears the log before each test and empties the centre after it. The tests cover call
 * order, duplicate registration, removal by target, which object reaches the handler, and changes
 * made from inside a handler.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Integer.h"
#include "NotificationCenter.h"
#include "RefPtr.h"

namespace {

// Shared by every handler so that call order across observers can be compared.
std::vector<std::string> g_calls;

struct Observer {
  std::string name;
  scene::Ref* lastObject = nullptr;
  void handle(scene::Ref* object) {
    g_calls.push_back(name);
    lastObject = object;
  }
};

class SceneNotification : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  void TearDown() override { center.clear(); }
  scene::NotificationCenter& center = scene::NotificationCenter::shared();
};

}  // namespace

TEST_F(SceneNotification, CallsInRegistrationOrderAndIgnoresDuplicates) {
  Observer a{"a"}, b{"b"}, c{"c"};
  center.addObserver(&b, &Observer::handle, "n");
  center.addObserver(&a, &Observer::handle, "n");
  // The second registration of b for "n" is ignored. That leaves three entries: b and a for "n",
  // and c for "other", which the post never calls.
  center.addObserver(&b, &Observer::handle, "n");
  center.addObserver(&c, &Observer::handle, "other");
  center.post("n");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(center.observerCount(), 3u);
}

TEST_F(SceneNotification, RemovalTakesTheFirstMatchNullTargetsIncluded) {
  Observer a{"a"};
  Observer* none = nullptr;
  center.addObserver(none, &Observer::handle, "n");
  center.addObserver(&a, &Observer::handle, "n");
  EXPECT_EQ(center.observerCount(), 2u);
  center.post("n");
  EXPECT_EQ(g_calls, std::vector<std::string>{"a"});
  // A null target matches the entry registered with a null pointer, which the post skipped.
  // Removing a for "other" matches nothing.
  center.removeObserver(nullptr, "n");
  EXPECT_EQ(center.observerCount(), 1u);
  center.removeObserver(&a, "other");
  center.removeObserver(&a, "n");
  EXPECT_EQ(center.observerCount(), 0u);
}

TEST_F(SceneNotification, PostedObjectElseTheObserversOwn) {
  Observer a{"a"};
  scene::RefPtr<scene::Integer> own = scene::RefPtr<scene::Integer>::adopt(new scene::Integer(1));
  scene::RefPtr<scene::Integer> posted = scene::RefPtr<scene::Integer>::adopt(new scene::Integer(2));
  center.addObserver(&a, &Observer::handle, "n", own.get());
  // A posted object wins over the one given at registration. Posting without one falls back to the
  // registered object.
  center.post("n", posted.get());
  EXPECT_EQ(a.lastObject, posted.get());
  center.post("n");
  EXPECT_EQ(a.lastObject, own.get());
}

namespace {
// Removes b and adds c while a post runs.
struct Meddler {
  Observer* b;
  Observer* c;
  void handle(scene::Ref*) {
    g_calls.push_back("m");
    auto& center = scene::NotificationCenter::shared();
    center.removeObserver(b, "n");
    center.addObserver(c, &Observer::handle, "n");
  }
};
}  // namespace

TEST_F(SceneNotification, ChangesDuringAPostApplyToLaterPosts) {
  Observer b{"b"}, c{"c"};
  Meddler m{&b, &c};
  center.addObserver(&m, &Meddler::handle, "n");
  center.addObserver(&b, &Observer::handle, "n");
  center.post("n");
  // The removal of b already takes effect within the running post. c, added by m, is first called
  // on the next post. There, m's re-adding of c is ignored as a duplicate, and removing b again
  // finds nothing.
  EXPECT_EQ(g_calls, std::vector<std::string>{"m"});
  g_calls.clear();
  center.post("n");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"m", "c"}));
}

TEST_F(SceneNotification, TargetTakenAtRegistrationStaysNull) {
  struct Owner {
    Observer* member = nullptr;
  } owner;
  // The pointer's value, null, is copied at registration. Pointing owner.member at an observer
  // afterwards changes nothing, so nobody is called.
  center.addObserver(owner.member, &Observer::handle, "n");
  Observer late{"late"};
  owner.member = &late;
  center.post("n");
  EXPECT_TRUE(g_calls.empty());
}
