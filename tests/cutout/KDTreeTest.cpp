/*
 * Tests the KDTree2 sample set and k-d tree. `pointSet` flattens integer pairs into x, y, x, y
 * order and reads them into a two-dimensional set. That set is the input to `KDTree::create`,
 * whose root and child pivots the tests then inspect. `point` builds a query and `expectPoint`
 * checks a sample's dimension count and coordinates. Nearest searches are checked on hand-worked
 * cases, on an empty tree and against brute force. A tree is also destroyed and built again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "kdtree.h"

using namespace KDTree2;

namespace {

ExamplarSet pointSet(const std::vector<std::pair<int, int>>& points) {
  ExamplarSet set;
  // `create` sizes the set for the samples and their dimensions, so it has to come before
  // `readData`.
  set.create(int(points.size()), 2);
  std::vector<int> values;
  for (auto [x, y] : points) {
    values.push_back(x);
    values.push_back(y);
  }
  // `readData` takes a flat array and its value count, filling samples dimension by dimension.
  set.readData(values.data(), int(values.size()));
  return set;
}

_Examplar point(double x, double y) {
  _Examplar e(2);
  e.dataAt(0) = x;
  e.dataAt(1) = y;
  return e;
}

void expectPoint(const _Examplar& e, double x, double y) {
  ASSERT_EQ(e.getDomDims(), 2);
  EXPECT_EQ(e.dataAt(0), x);
  EXPECT_EQ(e.dataAt(1), y);
}

}  // namespace

// Seven values fill three two-dimensional samples with the first six; the seventh cannot make a
// whole sample and is dropped.
TEST(KDTree, ReadDataFillsSamplesInOrderAndSkipsAShortTail) {
  ExamplarSet set;
  set.create(3, 2);
  const int values[] = {1, 2, 3, 4, 5, 6, 7};
  set.readData(values, 7);
  ASSERT_EQ(set.getSize(), 3);
  expectPoint(set.examplarAt(0), 1, 2);
  expectPoint(set.examplarAt(1), 3, 4);
  expectPoint(set.examplarAt(2), 5, 6);

  ExamplarSet partial;
  partial.create(2, 2);
  partial.readData(values, 3);  // the lone third value is not a sample
  expectPoint(partial.examplarAt(0), 1, 2);
  // With only three values, sample 1 gets no complete pair and keeps its zeros.
  expectPoint(partial.examplarAt(1), 0, 0);

  // Index 5 is outside a three-sample set: `remove` returns 0 and the size stays 3.
  EXPECT_EQ(set.remove(5), 0);
  EXPECT_EQ(set.getSize(), 3);
  // A distance between samples of different dimension counts, or of zero dimensions, is reported
  // as -1.
  EXPECT_EQ(examplarDistance(_Examplar(2), _Examplar(3)), -1.0);
  EXPECT_EQ(examplarDistance(_Examplar(0), _Examplar(0)), -1.0);
}

TEST(KDTree, BuildSplitsOnTheWidestDimensionWithEqualValuesGoingRight) {
  KDTree tree;
  // The x values span 0 to 10 and the y values only 0 to 1, so dimension 0 is split, and (5, 1)
  // becomes the pivot with one sample on each side.
  tree.create(pointSet({{0, 0}, {10, 0}, {5, 1}}));
  const KDTreeNode* root = tree.getRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->split, 0);
  expectPoint(root->pivot, 5, 1);
  ASSERT_NE(root->left, nullptr);
  ASSERT_NE(root->right, nullptr);
  expectPoint(root->left->pivot, 0, 0);
  expectPoint(root->right->pivot, 10, 0);
  EXPECT_EQ(root->left->parent, root);
  EXPECT_EQ(root->right->parent, root);

  // Two samples share the split value 5; whichever becomes the pivot, the other goes right. A
  // query on that value descends left first, yet the search still finds the right one.
  KDTree ties;
  ties.create(pointSet({{0, 0}, {5, 1}, {5, 2}}));
  const KDTreeNode* top = ties.getRoot();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->split, 0);
  EXPECT_EQ(top->pivot.dataAt(0), 5);
  ASSERT_NE(top->left, nullptr);
  ASSERT_NE(top->right, nullptr);
  expectPoint(top->left->pivot, 0, 0);
  EXPECT_EQ(top->right->pivot.dataAt(0), 5);
  const _Examplar twin = top->right->pivot;
  auto [found, distance] = ties.findNearest(twin);
  EXPECT_EQ(found.dataAt(1), twin.dataAt(1));
  EXPECT_EQ(distance, 0.0);
}

TEST(KDTree, FindNearestFindsTheTrueNearestSample) {
  KDTree tree;
  // From (3, 1), (1, 2) is at sqrt(4 + 1) = sqrt(5), while the next closest, (3, 6), is at 5.
  tree.create(pointSet({{0, 7}, {1, 2}, {2, 8}, {3, 6}, {8, 5}}));
  auto [found, distance] = tree.findNearest(point(3, 1));
  expectPoint(found, 1, 2);
  EXPECT_DOUBLE_EQ(distance, std::sqrt(5.0));

  KDTree single;
  single.create(pointSet({{4, 4}}));
  // From (1, 0) to (4, 4) is sqrt(9 + 16) = 5.
  auto [only, d] = single.findNearest(point(1, 0));
  expectPoint(only, 4, 4);
  EXPECT_DOUBLE_EQ(d, 5.0);

  KDTree empty;
  // An empty tree answers with a zero-dimensional sample and an infinite distance.
  auto [none, infinite] = empty.findNearest(point(1, 1));
  EXPECT_EQ(none.getDomDims(), 0);
  EXPECT_EQ(infinite, std::numeric_limits<double>::infinity());
}

TEST(KDTree, FindNearestMatchesBruteForceOnRandomSamples) {
  // A fixed seed keeps the samples and queries the same on every run.
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> x(0, 319), y(0, 239);
  std::set<std::pair<int, int>> unique;
  while (unique.size() < 5000) unique.insert({x(rng), y(rng)});
  std::vector<std::pair<int, int>> points(unique.begin(), unique.end());
  // Shuffling undoes the set's sorted order, so the tree is built from samples in no particular
  // order.
  std::shuffle(points.begin(), points.end(), rng);
  KDTree tree;
  tree.create(pointSet(points));

  for (int q = 0; q < 20000; ++q) {
    const int qx = x(rng), qy = y(rng);
    int bestSquared = std::numeric_limits<int>::max();
    // The largest squared distance, 319² + 239² = 158882, fits easily in an int.
    for (auto [px, py] : points) bestSquared = std::min(bestSquared, (px - qx) * (px - qx) + (py - qy) * (py - qy));
    const double best = std::sqrt(double(bestSquared));
    auto [found, distance] = tree.findNearest(point(qx, qy));
    ASSERT_EQ(distance, best) << qx << "," << qy;
    // Several samples may be equally near, so the found sample is checked by its distance, not by
    // its coordinates.
    ASSERT_EQ(examplarDistance(found, point(qx, qy)), best);
  }
}

// The plug-in frees each region's tree once its pixels are filled, then builds the next one.
TEST(KDTree, DestroyTreeFreesTheWholeTreeForTheNext) {
  KDTree tree;
  tree.create(pointSet({{0, 0}, {10, 0}, {5, 1}, {7, 7}}));
  ASSERT_NE(tree.getRoot(), nullptr);
  // After `destroyTree` the root is null, and a search answers as on an empty tree.
  tree.destroyTree();
  EXPECT_EQ(tree.getRoot(), nullptr);
  EXPECT_EQ(tree.findNearest(point(5, 1)).second, std::numeric_limits<double>::infinity());
  tree.destroyTree();  // an empty tree: nothing to do
  tree.create(pointSet({{3, 4}}));
  auto [found, distance] = tree.findNearest(point(0, 0));
  expectPoint(found, 3, 4);
  EXPECT_DOUBLE_EQ(distance, 5.0);
}
