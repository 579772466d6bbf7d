#pragma once
// The table of the 19 image-filter algorithms a layer can carry, and the records that describe an
// algorithm and its typed parameters. No GL here: the table serves the chain strings of the log too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "docapi.h"

enum ENUM_IMAGE_ALGORITHM : int32_t {
  kImageAlgorithmNone = -1,
  kImageAlgorithmNegative = 1,
  kImageAlgorithmGrayscale = 3,
  kImageAlgorithmBrightness = 4,
  kImageAlgorithmContrast = 5,
  kImageAlgorithmExposure = 6,
  kImageAlgorithmGamma = 7,
  kImageAlgorithmHighlightShadow = 8,
  kImageAlgorithmHue = 9,
  kImageAlgorithmHaze = 10,
  kImageAlgorithmLevels = 11,
  kImageAlgorithmMonoChrome = 12,
  kImageAlgorithmOpacity = 13,
  kImageAlgorithmRGB = 14,
  kImageAlgorithmPixellatePosition = 15,
  kImageAlgorithmSaturation = 17,
  kImageAlgorithmWhiteBalance = 18,
  kImageAlgorithmCrossHatch = 19,
  kImageAlgorithmHalfTone = 20,
  kImageAlgorithmBulgeDistortion = 21,
};

// Parameter value types (UNI_VARIABLE::nType). 5, 6 and 7 are not valid types.
enum : int32_t {
  kUniTypeInt = 0,
  kUniTypeFloat = 1,
  kUniTypeText = 2,
  kUniTypeColorAlpha = 3,  // packed RGBA, red in the lowest byte
  kUniTypeColor = 4,       // packed RGB, red in the lowest byte, top byte 0
  kUniTypeText8 = 8,
};

// UNI_VARIABLE::nRangeFlags bits.
enum : int32_t {
  kUniRangeDefault = 1,
  kUniRangeMax = 2,
  kUniRangeMin = 4,
};

// UNI_VALUE and UNI_VARIABLE are defined in docapi.h.
constexpr size_t kUniNameSize = DOC_UNI_NAME_SIZE;
constexpr size_t kUniValueSize = DOC_UNI_VALUE_SIZE;

// Values with their first four bytes set and the rest zero.
UNI_VALUE UniInt(int32_t v);
UNI_VALUE UniFloat(float v);
UNI_VALUE UniColor(uint32_t v);
// Bounded, zero-terminated copies: a longer text or name is cut.
UNI_VALUE UniText(std::string_view text);
void SetUniName(UNI_VARIABLE& var, std::string_view name);
std::string_view GetUniName(const UNI_VARIABLE& var);
std::string_view GetUniText(const UNI_VALUE& value);

struct _structAlgorithmItem {
  int32_t nAlgorithm = kImageAlgorithmNone;
  std::string strName;
  int32_t nType = -1;
  std::vector<UNI_VARIABLE> vectorParam;  // "opacity" first
};

// Types 2 and 8 compare as texts; 5 to 7 are never equal.
bool IsUnivariableEqual(const UNI_VARIABLE& p, const UNI_VARIABLE& q);
// Parameter 0 (opacity) is skipped: it carries the layer's alpha, which every draw rewrites, so it
// must not make two chains differ. Different parameter counts are unequal.
bool IsAlgorithmEqual(const _structAlgorithmItem& a, const _structAlgorithmItem& b);

class CImageFilterInfo {
 public:
  CImageFilterInfo();

  int GetCount() const { return static_cast<int>(m_items.size()); }
  // The record at a table index, or null outside the table.
  const _structAlgorithmItem* GetItem(int index) const;
  // Copies the first record numbered n into out: 0; −1 and out untouched when there is none.
  int GetAlogorithmItem(ENUM_IMAGE_ALGORITHM n, _structAlgorithmItem& out) const;
  // The number of the first record named exactly so, its table index into index; −1 and index
  // untouched when there is none.
  int GetAlgorithmFromName(std::string_view name, int& index) const;
  // Parameters of the record at a table index, "opacity" included; 0 outside the table.
  int GetParamCount(int index) const;

 private:
  std::vector<_structAlgorithmItem> m_items;
};

// The process-wide table.
const CImageFilterInfo* GetImageFilterInfo();
