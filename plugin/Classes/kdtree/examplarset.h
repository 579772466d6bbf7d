#pragma once
// Samples of any dimension for the kd-tree: one sample, an axis-aligned box and the sample set.

#include <vector>

namespace KDTree2 {

// Prints the argument check that failed; the operation then does not go on.
void reportFailedCheck(const char* condition);

class _Examplar {
 public:
  _Examplar() = default;
  // dims values of 0.0; a count of 0 or less gives an empty examplar.
  explicit _Examplar(int dims);

  // A failed "dim < dom_dims" check reads and writes a scratch value, never the examplar.
  double& dataAt(int dim);
  double dataAt(int dim) const;
  int getDomDims() const { return dom_dims; }

 private:
  std::vector<double> values;
  int dom_dims = 0;
};

// Euclidean distance; -1 when the dimensions differ or are 0 or less.
double examplarDistance(const _Examplar& a, const _Examplar& b);

class _HyperRectangle {
 public:
  _HyperRectangle() = default;
  _HyperRectangle(const _Examplar& mx, const _Examplar& mn);

  _Examplar min;
  _Examplar max;
};

// Orders examplars by their value on one dimension, ascending.
class ExamplarCompare {
 public:
  explicit ExamplarCompare(int dim) : dim(dim) {}
  bool operator()(const _Examplar& a, const _Examplar& b) const { return a.dataAt(dim) < b.dataAt(dim); }

 private:
  int dim;
};

class ExamplarSet {
 public:
  ExamplarSet() = default;
  // Counts below 0 are stored as 0. Without samples, size samples of dims zeros are made.
  ExamplarSet(const _Examplar* samples, int size, int dims);
  ExamplarSet(int size, int dims);

  // Empties the set; with count >= 1 and dims >= 1 makes count samples of dims zeros.
  void create(int count, int dims);
  // Fills the samples in order, _dims values each, from count ints; a trailing group of fewer
  // than _dims values is not read. Returns 0.
  int readData(const int* pData, int count);

  _Examplar& examplarAt(int idx);
  const _Examplar& examplarAt(int idx) const;
  // Per dimension the least and greatest value of all samples.
  _HyperRectangle calculateRange() const;
  // Ascending by the value on dim; not stable.
  void sortByDimension(int dim);
  // 1 when sample idx was removed, 0 for an index outside the set.
  int remove(int idx);

  int getSize() const { return _size; }
  int getDims() const { return _dims; }

 private:
  std::vector<_Examplar> samples;
  int _size = 0;
  int _dims = 0;
};

}  // namespace KDTree2
