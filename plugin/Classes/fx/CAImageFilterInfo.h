#pragma once
// The catalogue of foreground filters: one process-wide instance, filled when first asked for and
// read-only afterwards, so any thread may read it.

#include <vector>

#include "FilterCatalogueRecords.h"

class CAImageFilterInfo {
 public:
  // Filled by FillForegroundAlgorithms; a failure while filling leaves it empty.
  CAImageFilterInfo();

  const std::vector<_AstructAlgorithmItem>& items() const { return m_items; }
  // Null when e is outside the catalogue.
  const _AstructAlgorithmItem* item(int e) const;
  // Null when e or j is outside.
  const AUNI_VARIABLE* parameter(int e, int j) const;

 private:
  std::vector<_AstructAlgorithmItem> m_items;
};

// Appends "Sharpen" (CISharpenLuminance: Sharpness 0-5 at 2) and "Unsharp Mask" (CIUnsharpMask:
// Radius 0-100 at 2.5, Intensity 0-2 at 0.5).
void FillForegroundAlgorithms(std::vector<_AstructAlgorithmItem>& items);

// The one catalogue.
const CAImageFilterInfo* GetAImageFilterInfo();
