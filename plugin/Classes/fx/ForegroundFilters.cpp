/*
 * Exposes the catalogue and filter handles as plain functions. Getters validate e and j through
 * CAImageFilterInfo. A handle pairs a filter with its latest output and the catalogue entry used
 * to turn a parameter index into a filter key. ApplyForegroundFilter builds a throwaway filter for
 * a single render. The comparisons look at types, labels and first values only.
 */
#include "ForegroundFilters.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

const AUNI_VARIABLE* floatParameter(int e, int j, int flag) {
  const AUNI_VARIABLE* p = GetAImageFilterInfo()->parameter(e, j);
  // Also requires the flag bit, so the Max, Min and Default getters return 0 for a parameter that
  // lacks that bound.
  return p && p->type == AUNI_TYPE_FLOAT && (p->flags & flag) ? p : nullptr;
}

// The handle's parameter j when it may be set or read.
const AUNI_VARIABLE* handleParameter(const IMAGE_FILTER_HANDLE* handle, int j) {
  // A handle whose output is null is refused too, so a filter that rendered nothing at creation
  // cannot be set or read through it.
  if (!handle || !handle->output || !handle->filter) return nullptr;
  const AUNI_VARIABLE* p = GetAImageFilterInfo()->parameter(handle->entry, j);
  return p && p->type == AUNI_TYPE_FLOAT ? p : nullptr;
}

std::int32_t slotInt(const unsigned char (&slot)[512]) {
  std::int32_t v;
  // Reads the slot's first four bytes as an int.
  std::memcpy(&v, slot, sizeof v);
  return v;
}

}  // namespace

// 0 when filling the catalogue failed.
int GetForegroundFilterCount() { return static_cast<int>(GetAImageFilterInfo()->items().size()); }

const char* GetForegroundFilterName(int e) {
  const _AstructAlgorithmItem* item = GetAImageFilterInfo()->item(e);
  // The pointer stays valid as long as the static catalogue lives, since it is never changed after
  // filling.
  return item ? item->displayName.c_str() : nullptr;
}

int GetForegroundFilterParamCount(int e) {
  const _AstructAlgorithmItem* item = GetAImageFilterInfo()->item(e);
  return item ? static_cast<int>(item->vectorParam.size()) : 0;
}

const char* GetForegroundFilterParamName(int e, int j) {
  const AUNI_VARIABLE* p = GetAImageFilterInfo()->parameter(e, j);
  return p ? p->label : nullptr;
}

float GetForegroundFilterParamMax(int e, int j) {
  const AUNI_VARIABLE* p = floatParameter(e, j, AUNI_HAS_MAXIMUM);
  return p ? SlotFloat(p->maximum) : 0.0f;
}

float GetForegroundFilterParamMin(int e, int j) {
  const AUNI_VARIABLE* p = floatParameter(e, j, AUNI_HAS_MINIMUM);
  return p ? SlotFloat(p->minimum) : 0.0f;
}

float GetForegroundFilterParamDefault(int e, int j) {
  const AUNI_VARIABLE* p = floatParameter(e, j, AUNI_HAS_DEFAULT);
  return p ? SlotFloat(p->defaultValue) : 0.0f;
}

IMAGE_FILTER_HANDLE* CreateForegroundFilter(std::shared_ptr<const fx::RgbaImage> image, int e) {
  const _AstructAlgorithmItem* item = GetAImageFilterInfo()->item(e);
  if (!item || !image) return nullptr;
  std::unique_ptr<fx::ForegroundFilter> filter = fx::ForegroundFilter::create(item->filterName);
  if (!filter) return nullptr;
  filter->setInputImage(std::move(image));
  // Defaults come before outputImage, so the first render uses the filter's own defaults.
  filter->setDefaults();
  auto* handle = new IMAGE_FILTER_HANDLE;
  // Rendered while `filter` still owns the object, before it is moved into the handle.
  handle->output = filter->outputImage();
  handle->filter = std::move(filter);
  handle->entry = e;
  return handle;
}

// Deleting null does nothing; destroying the handle also destroys its filter.
void DestroyForegroundFilter(IMAGE_FILTER_HANDLE* handle) { delete handle; }

void SetForegroundFilterParam(IMAGE_FILTER_HANDLE* handle, int j, float value) {
  // The key comes from the catalogue entry the handle was made for. If the filter lacks that key,
  // setValue's false is ignored.
  if (const AUNI_VARIABLE* p = handleParameter(handle, j)) handle->filter->setValue(p->key, value);
}

float GetForegroundFilterParam(IMAGE_FILTER_HANDLE* handle, int j) {
  const AUNI_VARIABLE* p = handleParameter(handle, j);
  // 0 when the filter has no input with the catalogue's key.
  return p ? handle->filter->value(p->key).value_or(0.0f) : 0.0f;
}

std::shared_ptr<const fx::RgbaImage> GetForegroundFilterOutput(IMAGE_FILTER_HANDLE* handle) {
  if (!handle || !handle->output) return nullptr;
  // Re-renders only if a value changed since the last render; otherwise the cached output comes
  // back.
  if (handle->filter) handle->output = handle->filter->outputImage();
  return handle->output;
}

std::shared_ptr<const fx::RgbaImage> ApplyForegroundFilter(std::shared_ptr<const fx::RgbaImage> image, int e,
                                                           std::span<const float> values) {
  const _AstructAlgorithmItem* item = GetAImageFilterInfo()->item(e);
  if (!item || !image) return nullptr;
  std::unique_ptr<fx::ForegroundFilter> filter = fx::ForegroundFilter::create(item->filterName);
  if (!filter) return nullptr;
  filter->setInputImage(std::move(image));
  filter->setDefaults();
  // Values first, so the output renders once.
  for (std::size_t j = 0; j < values.size() && j < item->vectorParam.size(); ++j)
    if (item->vectorParam[j].type == AUNI_TYPE_FLOAT) filter->setValue(item->vectorParam[j].key, values[j]);
  // Values beyond the entry's parameter list are ignored, and the single render happens here after
  // all of them are set.
  return filter->outputImage();
}

bool IsUnivariableEqual(const AUNI_VARIABLE& a, const AUNI_VARIABLE& b) {
  if (a.type != b.type) return false;
  // Bounded by the array's size, so a label without a terminator is still compared safely.
  if (std::strncmp(a.label, b.label, sizeof a.label) != 0) return false;
  switch (a.type) {
    case AUNI_TYPE_INT:
    case AUNI_TYPE_INT3:
    case AUNI_TYPE_INT4:
      return slotInt(a.value) == slotInt(b.value);
    case AUNI_TYPE_FLOAT:
      // Absolute tolerance on the first float; keys and bounds are not compared.
      return std::fabs(static_cast<double>(SlotFloat(a.value)) - static_cast<double>(SlotFloat(b.value))) <= 1e-7;
    default:
      // An undefined type compares unequal, even to itself.
      return false;
  }
}

bool IsAlgorithmEqual(const _AstructAlgorithmItem& a, const _AstructAlgorithmItem& b) {
  // Lists of different length are rejected before any pairwise comparison.
  if (a.vectorParam.size() != b.vectorParam.size()) return false;
  for (std::size_t i = 0; i < a.vectorParam.size(); ++i)
    if (!IsUnivariableEqual(a.vectorParam[i], b.vectorParam[i])) return false;
  return true;
}
