/*
 * Builds the foreground filter catalogue once, in a function-local static, and serves
 * index-checked lookups into it. MakeFloatParameter and SlotFloat write and read a float in the
 * first bytes of a parameter's fixed byte slots.
 */
#include "CAImageFilterInfo.h"

#include <cstring>
#include <new>

AUNI_VARIABLE MakeFloatParameter(const char* label, const char* key, float defaultValue, float maximum,
                                 float minimum) {
  // Value-initialised, so unused slot bytes are zero and strncpy with size − 1 always leaves a
  // terminating zero, even for a 100-character label.
  AUNI_VARIABLE p{};
  std::strncpy(p.label, label, sizeof p.label - 1);
  std::strncpy(p.key, key, sizeof p.key - 1);
  p.type = AUNI_TYPE_FLOAT;
  // memcpy places the float's bytes at the start of the slot without reinterpreting the array's
  // type.
  std::memcpy(p.value, &defaultValue, sizeof defaultValue);
  p.flags = AUNI_HAS_DEFAULT | AUNI_HAS_MAXIMUM | AUNI_HAS_MINIMUM;
  std::memcpy(p.defaultValue, &defaultValue, sizeof defaultValue);
  std::memcpy(p.maximum, &maximum, sizeof maximum);
  std::memcpy(p.minimum, &minimum, sizeof minimum);
  return p;
}

float SlotFloat(const unsigned char (&slot)[512]) {
  float v;
  std::memcpy(&v, slot, sizeof v);
  return v;
}

void FillForegroundAlgorithms(std::vector<_AstructAlgorithmItem>& items) {
  // Push order fixes the entry indexes, Sharpen 0 and Unsharp Mask 1, that every e argument refers
  // to.
  items.push_back({"Sharpen", "CISharpenLuminance", 0,
                   {MakeFloatParameter("Sharpness", "inputSharpness", 2.0f, 5.0f, 0.0f)}});
  items.push_back({"Unsharp Mask", "CIUnsharpMask", 0,
                   {MakeFloatParameter("Radius", "inputRadius", 2.5f, 100.0f, 0.0f),
                    MakeFloatParameter("Intensity", "inputIntensity", 0.5f, 2.0f, 0.0f)}});
}

CAImageFilterInfo::CAImageFilterInfo() {
  try {
    FillForegroundAlgorithms(m_items);
  } catch (const std::bad_alloc&) {
    // If the second entry fails after the first was pushed, clearing leaves the catalogue empty
    // rather than half filled.
    m_items.clear();
  }
}

const _AstructAlgorithmItem* CAImageFilterInfo::item(int e) const {
  // The sign check comes before the cast, so a negative e cannot wrap to a large size_t.
  if (e < 0 || static_cast<std::size_t>(e) >= m_items.size()) return nullptr;
  return &m_items[static_cast<std::size_t>(e)];
}

const AUNI_VARIABLE* CAImageFilterInfo::parameter(int e, int j) const {
  const _AstructAlgorithmItem* entry = item(e);
  if (!entry || j < 0 || static_cast<std::size_t>(j) >= entry->vectorParam.size()) return nullptr;
  return &entry->vectorParam[static_cast<std::size_t>(j)];
}

const CAImageFilterInfo* GetAImageFilterInfo() {
  // Initialisation of a function-local static runs once even when threads race to the first call.
  static const CAImageFilterInfo catalogue;
  return &catalogue;
}
