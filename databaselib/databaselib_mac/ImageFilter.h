#pragma once
// One filter of a layer's chain, or a canvas's default filter: an algorithm of the filter table
// with its current parameter values, drawn through its GPU program. Parameter 0 is "opacity",
// which carries the layer's alpha. GL thread only.

#include <memory>
#include <string>
#include <string_view>

#include "ImageFilterInfo.h"

namespace scene {
class Program;
}
class CGPUImageFilter;

class CImageFilter {
 public:
  // A number or name not in the table gives an invalid filter.
  explicit CImageFilter(int nAlgorithm);
  explicit CImageFilter(std::string_view name);
  virtual ~CImageFilter();
  CImageFilter(const CImageFilter&) = delete;
  CImageFilter& operator=(const CImageFilter&) = delete;

  // Its program exists and linked.
  bool IsValid() const;
  UNI_VALUE GetParam(int index) const;
  // Stores the value, then makes the program current and reloads its uniforms.
  void SetParam(int index, const UNI_VALUE& value);
  std::string GetName() const;
  void Use();
  // The algorithm record with the current values.
  void GetAlgorithmItem(_structAlgorithmItem& out) const;
  int GetAlgorithm() const;
  // What textures draw through; null for an invalid filter.
  const std::shared_ptr<scene::Program>& GetProgram() const;

 private:
  std::unique_ptr<CGPUImageFilter> m_pGPUFilter;
};

// Writes the opacity into parameter 0, which also makes the filter's program current with every
// uniform loaded: the step before each draw through a filter.
void SetFilterOpacity(CImageFilter& filter, float opacity);
