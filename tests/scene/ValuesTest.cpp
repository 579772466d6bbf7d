/*
 * Checks the two container types. Dictionary keeps keys in first-insertion order, and its typed
 * get returns null for a missing key or a value of another type. Set holds each object once, in
 * insertion order, and retains it. Each test drains the shared autorelease pool at the end,
 * releasing what create made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AutoreleasePool.h"
#include "Dictionary.h"
#include "Float.h"
#include "Integer.h"
#include "Set.h"
#include "String.h"

TEST(SceneValues, DictionaryKeepsInsertionOrderAndReadsOtherTypesAsNull) {
  scene::Dictionary* d = scene::Dictionary::create();
  d->set("red", scene::Integer::create(255));
  d->set("spacing", scene::Float::create(1.5f));
  d->set("red", scene::Integer::create(7));  // replaced in place
  std::vector<std::string> keys;
  for (const auto& [key, value] : d->entries()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"red", "spacing"}));
  ASSERT_NE(d->get<scene::Integer>("red"), nullptr);
  EXPECT_EQ(d->get<scene::Integer>("red")->value(), 7);
  EXPECT_EQ(d->get<scene::Float>("red"), nullptr);
  EXPECT_EQ(d->get<scene::String>("missing"), nullptr);
  scene::AutoreleasePool::shared().drain();
}

TEST(SceneValues, SetHoldsEachObjectOnceInInsertionOrder) {
  scene::Set* set = scene::Set::create();
  scene::Integer* a = scene::Integer::create(1);
  scene::Integer* b = scene::Integer::create(2);
  set->add(b);
  set->add(a);
  // A second add of b changes neither the count nor b's reference count.
  set->add(b);
  EXPECT_EQ(set->count(), 2u);
  EXPECT_EQ(set->anyObject(), b);
  EXPECT_EQ(b->referenceCount(), 2u);  // the pool's and the set's
  set->remove(b);
  EXPECT_EQ(set->anyObject(), a);
  scene::AutoreleasePool::shared().drain();
}
