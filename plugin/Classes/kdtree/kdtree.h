#pragma once
// A kd-tree over examplars: built by median splits on the dimension of greatest variance, asked
// for the sample nearest to a query.

#include <utility>

#include "examplarset.h"

namespace KDTree2 {

struct KDTreeNode {
  int split = 0;           // the dimension this node divides on
  _Examplar pivot;         // the node's own sample
  _HyperRectangle range;   // bounding box of the set the node was built from
  KDTreeNode* left = nullptr;    // samples below the pivot on split
  KDTreeNode* right = nullptr;   // samples at least as large
  KDTreeNode* parent = nullptr;
};

class KDTree {
 public:
  KDTree() = default;
  ~KDTree() { destroyTree(); }
  KDTree(const KDTree&) = delete;
  KDTree& operator=(const KDTree&) = delete;

  // Replaces the tree with one built from the set.
  void create(const ExamplarSet& set);
  // The subtree of a set; null for an empty set.
  KDTreeNode* buildTree(const ExamplarSet& set);
  void destroyTree(KDTreeNode* node);
  // Frees the whole tree; it is empty afterwards and may be created again.
  void destroyTree() { destroyTree(root); }

  // The sample nearest to the query (the first found among equals) and its Euclidean distance;
  // an empty examplar and +infinity for an empty tree.
  std::pair<_Examplar, double> findNearest(const _Examplar& query) const;

  const KDTreeNode* getRoot() const { return root; }

 private:
  KDTreeNode* root = nullptr;
};

}  // namespace KDTree2
