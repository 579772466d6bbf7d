/*
 * Builds the process-wide table of filter algorithms and the helpers for their typed parameter
 * values. Each record comes from algorithm(), which puts an opacity float first and the
 * algorithm's own parameters after it. The table is built on the first GetImageFilterInfo call and
 * only read after that. Lookups go by table index, by algorithm number or by exact name, and index
 * and number are not the same.
 */
#include "ImageFilterInfo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

UNI_VALUE UniInt(int32_t v) {
  UNI_VALUE u{};
  u.nValue = v;
  return u;
}

UNI_VALUE UniFloat(float v) {
  UNI_VALUE u{};
  u.fValue = v;
  return u;
}

UNI_VALUE UniColor(uint32_t v) {
  UNI_VALUE u{};
  u.uValue = v;
  return u;
}

namespace {

// Copies at most size − 1 bytes and zeroes the rest of dst, so the field always ends in a zero and
// keeps no stale bytes. With size 8, "opacity" fills 7 bytes and one zero, and a 10-character text
// is cut to its first 7. size must be at least 1.
void copyBounded(char* dst, size_t size, std::string_view src) {
  const size_t n = std::min(src.size(), size - 1);
  std::memcpy(dst, src.data(), n);
  std::memset(dst + n, 0, size - n);
}

// strnlen stops at size, so a field filled to its last byte without a zero is still read no
// further than the field.
std::string_view bounded(const char* s, size_t size) { return {s, strnlen(s, size)}; }

}  // namespace

UNI_VALUE UniText(std::string_view text) {
  UNI_VALUE u{};
  copyBounded(u.szValue, sizeof u.szValue, text);
  return u;
}

void SetUniName(UNI_VARIABLE& var, std::string_view name) {
  copyBounded(var.szName, sizeof var.szName, name);
}

std::string_view GetUniName(const UNI_VARIABLE& var) { return bounded(var.szName, sizeof var.szName); }

std::string_view GetUniText(const UNI_VALUE& value) {
  return bounded(value.szValue, sizeof value.szValue);
}

bool IsUnivariableEqual(const UNI_VARIABLE& p, const UNI_VARIABLE& q) {
  if (p.nType != q.nType) return false;
  if (GetUniName(p) != GetUniName(q)) return false;
  switch (p.nType) {
    case kUniTypeInt:
    case kUniTypeColorAlpha:
    case kUniTypeColor:
      // Ints and both colour types compare the raw 32-bit pattern through uValue.
      return p.value.uValue == q.value.uValue;
    case kUniTypeFloat:
      // Floats count as equal within 1e-7, with the difference taken in double.
      return std::fabs(double(p.value.fValue) - double(q.value.fValue)) <= 0.0000001;
    case kUniTypeText:
    case kUniTypeText8:
      return GetUniText(p.value) == GetUniText(q.value);
    default:
      return false;
  }
}

bool IsAlgorithmEqual(const _structAlgorithmItem& a, const _structAlgorithmItem& b) {
  if (a.nAlgorithm != b.nAlgorithm) return false;
  // Checked before the loop so that indexing b by a's positions stays in range.
  if (a.vectorParam.size() != b.vectorParam.size()) return false;
  for (size_t i = 1; i < a.vectorParam.size(); ++i) {
    if (!IsUnivariableEqual(a.vectorParam[i], b.vectorParam[i])) return false;
  }
  return true;
}

namespace {

// Sets all three range flags with default, minimum and maximum filled; the current value starts at
// the default.
UNI_VARIABLE floatParam(std::string_view name, float def, float min, float max) {
  UNI_VARIABLE v{};
  SetUniName(v, name);
  v.nType = kUniTypeFloat;
  v.value = UniFloat(def);
  v.nRangeFlags = kUniRangeDefault | kUniRangeMax | kUniRangeMin;
  v.defValue = UniFloat(def);
  v.maxValue = UniFloat(max);
  v.minValue = UniFloat(min);
  return v;
}

// Only the default flag is set: minValue and maxValue stay zero from the value initialisation and
// carry no range.
UNI_VARIABLE colorParam(std::string_view name, uint32_t def) {
  UNI_VARIABLE v{};
  SetUniName(v, name);
  v.nType = kUniTypeColor;
  v.value = UniColor(def);
  v.nRangeFlags = kUniRangeDefault;
  v.defValue = UniColor(def);
  return v;
}

_structAlgorithmItem algorithm(ENUM_IMAGE_ALGORITHM n, std::string_view name,
                               std::initializer_list<UNI_VARIABLE> params) {
  _structAlgorithmItem item;
  item.nAlgorithm = n;
  item.strName = name;
  item.nType = 0;
  // Every record gets opacity at index 0, 1.0 within [0, 1], so a record's parameter count is its
  // own parameters plus one: Levels holds 6 and Negative 1.
  item.vectorParam.push_back(floatParam("opacity", 1.0f, 0.0f, 1.0f));
  item.vectorParam.insert(item.vectorParam.end(), params);
  return item;
}

}  // namespace

CImageFilterInfo::CImageFilterInfo() {
  // One unit below the floats nearest to π/2 and 2π, as documents store them.
  const float hueDefault = std::bit_cast<float>(0x3FC90FDAu);
  const float hueMax = std::bit_cast<float>(0x40C90FDAu);
  // The table index is the position in this list, not the algorithm number: BulgeDistortion (21)
  // sits at index 16, before CrossHatch (19) at 17, and numbers 2 and 16 have no record.
  // GetAlgorithmFromName matches names exactly, so changing a name changes what a lookup finds.
  m_items = {
      algorithm(kImageAlgorithmNegative, "Negative", {}),
      algorithm(kImageAlgorithmGrayscale, "Grayscale", {}),
      algorithm(kImageAlgorithmBrightness, "Brightness", {floatParam("brightness", 0, -1, 1)}),
      algorithm(kImageAlgorithmContrast, "Contrast", {floatParam("contrast", 1, 0, 2)}),
      algorithm(kImageAlgorithmExposure, "Exposure", {floatParam("exposure", 0, -1, 1.5f)}),
      algorithm(kImageAlgorithmGamma, "Gamma", {floatParam("gamma", 1, 0.5f, 1.5f)}),
      algorithm(kImageAlgorithmHighlightShadow, "HighlightShadow",
                {floatParam("shadows", 0, -1, 1), floatParam("highlights", 1, 0, 2)}),
      algorithm(kImageAlgorithmHue, "Hue", {floatParam("hueAdjust", hueDefault, 0, hueMax)}),
      algorithm(kImageAlgorithmHaze, "Haze",
                {floatParam("distance", 0.2f, 0, 1), floatParam("slope", 0, -1, 1)}),
      algorithm(kImageAlgorithmLevels, "Levels",
                {colorParam("min", 0x000000), colorParam("mid", 0x808080),
                 colorParam("max", 0xFFFFFF), colorParam("minOutput", 0x000000),
                 colorParam("maxOutput", 0xFFFFFF)}),
      algorithm(kImageAlgorithmMonoChrome, "MonoChrome",
                {floatParam("intensity", 1, 0, 2), colorParam("filterColor", 0x5080A0)}),
      algorithm(kImageAlgorithmOpacity, "Opactiy", {}),
      algorithm(kImageAlgorithmRGB, "RGBFilter",
                {floatParam("red", 1, 0, 2), floatParam("green", 1, 0, 2),
                 floatParam("blue", 1, 0, 2)}),
      algorithm(kImageAlgorithmPixellatePosition, "PixellatePosition", {}),
      algorithm(kImageAlgorithmSaturation, "Saturation", {floatParam("saturation", 0.5f, 0, 1)}),
      algorithm(kImageAlgorithmWhiteBalance, "WhiteBallance",
                {floatParam("temperature", 5000, 1000, 8000), floatParam("tint", 0, -1, 1)}),
      algorithm(kImageAlgorithmBulgeDistortion, "BulgeDistortion",
                {floatParam("aspectRatio", 1, 0, 2), floatParam("radius", 0.5f, 0, 1),
                 floatParam("scale", 1, 0, 2)}),
      algorithm(kImageAlgorithmCrossHatch, "CrossHatch",
                {floatParam("crossHatchSpacing", 0.03f, 0.005f, 0.1f),
                 floatParam("lineWidth", 0.003f, 0.00005f, 0.01f)}),
      algorithm(kImageAlgorithmHalfTone, "HalfTone",
                {floatParam("fractionalWidthOfPixel", 1, 0, 2), floatParam("aspectRatio", 1, 0, 2),
                 floatParam("dotScaling", 1, 0, 2)}),
  };
}

const _structAlgorithmItem* CImageFilterInfo::GetItem(int index) const {
  // The range check comes before the cast, so a negative index never becomes a huge size_t.
  if (index < 0 || index >= GetCount()) return nullptr;
  return &m_items[size_t(index)];
}

int CImageFilterInfo::GetAlogorithmItem(ENUM_IMAGE_ALGORITHM n, _structAlgorithmItem& out) const {
  // Linear scan by number; the copy into out includes the whole parameter vector.
  for (const _structAlgorithmItem& item : m_items) {
    if (item.nAlgorithm == n) {
      out = item;
      return 0;
    }
  }
  return -1;
}

int CImageFilterInfo::GetAlgorithmFromName(std::string_view name, int& index) const {
  for (size_t i = 0; i < m_items.size(); ++i) {
    // The whole name is compared, case included: "hue" finds nothing, while "Hue" returns 9 and
    // sets index to 7.
    if (m_items[i].strName == name) {
      index = static_cast<int>(i);
      return m_items[i].nAlgorithm;
    }
  }
  return -1;
}

int CImageFilterInfo::GetParamCount(int index) const {
  const _structAlgorithmItem* item = GetItem(index);
  // Opacity is counted here: Hue gives 2, while Doc_Filter_GetParamCount reports 1 for the same
  // record.
  return item ? static_cast<int>(item->vectorParam.size()) : 0;
}

const CImageFilterInfo* GetImageFilterInfo() {
  // A function-local static is built once, on the first call; the language runs that
  // initialisation once even when threads race, and the table lives until the process ends.
  static const CImageFilterInfo table;
  return &table;
}
