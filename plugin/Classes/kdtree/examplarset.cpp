/*
 * Holds fixed-length vectors of doubles and sets of them for the kd-tree. Range and index checks
 * report to stderr and then fall back instead of stopping: bad reads give 0.0 or an empty
 * examplar, and bad writes land in thread-local scratch storage, never in the vectors.
 */
#include "examplarset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace KDTree2 {

void reportFailedCheck(const char* condition) { std::fprintf(stderr, "KDTree2: check failed: %s\n", condition); }

namespace {
// Zeroed on each failed check, so a value written through an earlier bad index never shows up in a
// later read.
thread_local double scratch = 0.0;
const _Examplar kEmpty;
}  // namespace

_Examplar::_Examplar(int dims) {
  if (dims > 0) {
    values.assign(std::size_t(dims), 0.0);
    dom_dims = dims;
  }
}

double& _Examplar::dataAt(int dim) {
  if (!(dim >= 0 && dim < dom_dims)) {
    reportFailedCheck("dim < dom_dims");
    scratch = 0.0;
    return scratch;
  }
  return values[std::size_t(dim)];
}

double _Examplar::dataAt(int dim) const {
  if (!(dim >= 0 && dim < dom_dims)) {
    reportFailedCheck("dim < dom_dims");
    return 0.0;
  }
  return values[std::size_t(dim)];
}

double examplarDistance(const _Examplar& a, const _Examplar& b) {
  const int dims = a.getDomDims();
  // Example: (0, 0) and (3, 4) give sqrt(9 + 16) = 5; a 2- and a 3-dimensional examplar give -1.
  if (dims <= 0 || dims != b.getDomDims()) return -1.0;
  double sum = 0.0;
  for (int d = 0; d < dims; ++d) {
    const double diff = a.dataAt(d) - b.dataAt(d);
    sum += diff * diff;
  }
  return std::sqrt(sum);
}

_HyperRectangle::_HyperRectangle(const _Examplar& mx, const _Examplar& mn) {
  if (mx.getDomDims() != mn.getDomDims()) {
    reportFailedCheck("mx.getDomDims() == mn.getDomDims()");
    return;
  }
  min = mn;
  max = mx;
}

ExamplarSet::ExamplarSet(const _Examplar* given, int size, int dims)
    : _size(std::max(size, 0)), _dims(std::max(dims, 0)) {
  if (given)
    samples.assign(given, given + _size);
  else
    samples.assign(std::size_t(_size), _Examplar(_dims));
}

ExamplarSet::ExamplarSet(int size, int dims) : ExamplarSet(nullptr, size, dims) {}

void ExamplarSet::create(int count, int dims) {
  samples.clear();
  _size = 0;
  // On a rejected count or dims the set is left empty, while _dims keeps its earlier value.
  if (count >= 1 && dims >= 1) {
    samples.assign(std::size_t(count), _Examplar(dims));
    _size = count;
    _dims = dims;
  }
}

int ExamplarSet::readData(const int* pData, int count) {
  if (!pData) {
    reportFailedCheck("pData");
    return 0;
  }
  int used = 0;
  // Example: _dims 3 and count 7 fill two samples from values 0 to 5 and leave the seventh unread;
  // samples past the data keep their values.
  for (int s = 0; s < _size && _dims > 0 && used + _dims <= count; ++s)
    for (int d = 0; d < _dims; ++d) samples[std::size_t(s)].dataAt(d) = double(pData[used++]);
  return 0;
}

_Examplar& ExamplarSet::examplarAt(int idx) {
  if (!(idx >= 0 && idx < _size)) {
    reportFailedCheck("idx < _size");
    static thread_local _Examplar scratchExamplar;
    scratchExamplar = _Examplar();
    return scratchExamplar;
  }
  return samples[std::size_t(idx)];
}

const _Examplar& ExamplarSet::examplarAt(int idx) const {
  if (!(idx >= 0 && idx < _size)) {
    reportFailedCheck("idx < _size");
    return kEmpty;
  }
  return samples[std::size_t(idx)];
}

_HyperRectangle ExamplarSet::calculateRange() const {
  if (!(_size > 0)) {
    reportFailedCheck("_size > 0");
    return {};
  }
  if (!(_dims > 0)) {
    reportFailedCheck("_dims > 0");
    return {};
  }
  // Both bounds start from sample 0 and only widen: samples (1, 5) and (3, 2) give min (1, 2) and
  // max (3, 5).
  _Examplar mn = samples[0], mx = samples[0];
  for (int s = 1; s < _size; ++s) {
    for (int d = 0; d < _dims; ++d) {
      const double v = samples[std::size_t(s)].dataAt(d);
      if (v < mn.dataAt(d)) mn.dataAt(d) = v;
      if (v > mx.dataAt(d)) mx.dataAt(d) = v;
    }
  }
  return _HyperRectangle(mx, mn);
}

void ExamplarSet::sortByDimension(int dim) { std::sort(samples.begin(), samples.end(), ExamplarCompare(dim)); }

int ExamplarSet::remove(int idx) {
  if (idx < 0 || idx >= _size) return 0;
  // Later samples move down one index, so an index held across a remove now names the next sample.
  samples.erase(samples.begin() + idx);
  --_size;
  return 1;
}

}  // namespace KDTree2
