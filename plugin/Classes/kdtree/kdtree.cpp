/*
 * Builds a kd-tree by recursion: each call copies its set, picks the split dimension, takes the
 * median sample as the node's pivot and splits the rest into two new sets for the children. The
 * tree owns its nodes, created by new and freed by destroyTree; create frees any earlier tree
 * first.
 */
#include "kdtree.h"

#include <limits>

namespace KDTree2 {

namespace {

// The first dimension whose variance exceeds every earlier one; all-zero variances give 0.
int splitDimension(const ExamplarSet& set) {
  // Below any variance, so dimension 0 is taken first and a later one only when strictly larger:
  // samples (0, 0) and (2, 1) give variances 1 and 0.25 and split 0.
  double best = -0.1;
  int split = 0;
  const int n = set.getSize();
  for (int d = 0; d < set.getDims(); ++d) {
    double mean = 0.0;
    for (int s = 0; s < n; ++s) mean += set.examplarAt(s).dataAt(d);
    mean /= n;
    double variance = 0.0;
    for (int s = 0; s < n; ++s) {
      const double diff = set.examplarAt(s).dataAt(d) - mean;
      variance += diff * diff;
    }
    variance /= n;
    if (variance > best) {
      best = variance;
      split = d;
    }
  }
  return split;
}

double squaredDistance(const _Examplar& a, const _Examplar& b) {
  double sum = 0.0;
  for (int d = 0; d < a.getDomDims(); ++d) {
    const double diff = a.dataAt(d) - b.dataAt(d);
    sum += diff * diff;
  }
  return sum;
}

// Exact search: every visited pivot is compared, the near side is searched first and the far
// side only while the splitting plane is closer than the best sample so far.
void searchNearest(const KDTreeNode* node, const _Examplar& query, const _Examplar*& best, double& bestSquared) {
  while (node) {
    const double d = squaredDistance(node->pivot, query);
    // Strictly less, so of two samples at equal distance the one visited first stays.
    if (d < bestSquared) {
      bestSquared = d;
      best = &node->pivot;
    }
    const double pivotValue = node->pivot.dataAt(node->split);
    const double planeDistance = pivotValue - query.dataAt(node->split);
    const bool nearIsLeft = pivotValue >= query.dataAt(node->split);
    searchNearest(nearIsLeft ? node->left : node->right, query, best, bestSquared);
    // Example: pivot value 5, query value 3 and best squared distance 9 give a plane distance of
    // 2, and 4 < 9 sends the search into the far side.
    if (!(planeDistance * planeDistance < bestSquared)) return;
    node = nearIsLeft ? node->right : node->left;
  }
}

}  // namespace

void KDTree::create(const ExamplarSet& set) {
  destroyTree(root);
  root = buildTree(set);
}

KDTreeNode* KDTree::buildTree(const ExamplarSet& set) {
  if (set.getSize() == 0) return nullptr;
  ExamplarSet work = set;
  const int split = splitDimension(work);
  // Taken before the pivot is removed, so the box covers the pivot too.
  const _HyperRectangle range = work.calculateRange();
  work.sortByDimension(split);
  // The element at size / 2 after sorting: of 4 samples the third, of 5 the third.
  const _Examplar pivot = work.examplarAt(work.getSize() / 2);
  work.remove(work.getSize() / 2);

  std::vector<_Examplar> belowSamples, restSamples;
  // Samples equal to the pivot on split join the right side, not the left.
  const double pivotValue = pivot.dataAt(split);
  for (int s = 0; s < work.getSize(); ++s) {
    const _Examplar& sample = work.examplarAt(s);
    (pivotValue > sample.dataAt(split) ? belowSamples : restSamples).push_back(sample);
  }

  KDTreeNode* node = new KDTreeNode;
  node->split = split;
  node->pivot = pivot;
  node->range = range;
  node->left = buildTree(ExamplarSet(belowSamples.data(), int(belowSamples.size()), work.getDims()));
  node->right = buildTree(ExamplarSet(restSamples.data(), int(restSamples.size()), work.getDims()));
  if (node->left) node->left->parent = node;
  if (node->right) node->right->parent = node;
  return node;
}

void KDTree::destroyTree(KDTreeNode* node) {
  if (!node) return;
  destroyTree(node->left);
  destroyTree(node->right);
  // Clearing root lets a later destroyTree() or create find an empty tree instead of freeing it
  // twice.
  if (node == root) root = nullptr;
  delete node;
}

std::pair<_Examplar, double> KDTree::findNearest(const _Examplar& query) const {
  if (!root) return {_Examplar(), std::numeric_limits<double>::infinity()};
  if (query.getDomDims() != root->pivot.getDomDims()) {
    reportFailedCheck("query.getDomDims() == dims");
    return {_Examplar(), std::numeric_limits<double>::infinity()};
  }
  const _Examplar* best = nullptr;
  double bestSquared = std::numeric_limits<double>::infinity();
  searchNearest(root, query, best, bestSquared);
  // Reached only when no pivot's squared distance fell below infinity.
  if (!best) return {_Examplar(), std::numeric_limits<double>::infinity()};
  return {*best, examplarDistance(*best, query)};
}

}  // namespace KDTree2
