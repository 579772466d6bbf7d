#pragma once
// The foreground filters' boundary: the catalogue getters, filter handles over a premultiplied
// RGBA picture, and the record comparisons. The result view reaches the filters only through
// these functions.
//
// A handle is made on one picture and owns its filter and latest output; set a parameter, then
// take the output again. Entry indexes outside the catalogue give the failure result, as do
// parameter indexes outside the entry's list. Handles are used by one thread at a time; the
// catalogue functions may be called from any thread.

#include <memory>
#include <span>

#include "CAImageFilterInfo.h"
#include "ForegroundFilter.h"
#include "RgbaImage.h"

struct IMAGE_FILTER_HANDLE {
  std::shared_ptr<const fx::RgbaImage> output;
  std::unique_ptr<fx::ForegroundFilter> filter;
  int entry = -1;
};

int GetForegroundFilterCount();
// Null when e is outside the catalogue.
const char* GetForegroundFilterName(int e);
int GetForegroundFilterParamCount(int e);
// Null when j is not an index of the entry's parameters.
const char* GetForegroundFilterParamName(int e, int j);
// The bound or default of a float parameter that has it; else 0.
float GetForegroundFilterParamMax(int e, int j);
float GetForegroundFilterParamMin(int e, int j);
float GetForegroundFilterParamDefault(int e, int j);

// A filter of entry e over image, at the filter's own defaults (the catalogue's defaults), its
// output rendered. Null for a null image or an entry whose filter the factory does not know.
IMAGE_FILTER_HANDLE* CreateForegroundFilter(std::shared_ptr<const fx::RgbaImage> image, int e);
void DestroyForegroundFilter(IMAGE_FILTER_HANDLE* handle);
// Sets the filter input at parameter j's key; nothing for a null handle, output or filter, an
// index outside the list or a parameter that is not a float.
void SetForegroundFilterParam(IMAGE_FILTER_HANDLE* handle, int j, float value);
// The filter's current value of parameter j; 0 under the setter's conditions.
float GetForegroundFilterParam(IMAGE_FILTER_HANDLE* handle, int j);
// The filter's output for its current values, kept by the handle; null for a null handle or
// output.
std::shared_ptr<const fx::RgbaImage> GetForegroundFilterOutput(IMAGE_FILTER_HANDLE* handle);

// One call for hosts that keep no handle: entry e over image with values[j] for parameter j (the
// default where values is shorter). Null where CreateForegroundFilter gives null.
std::shared_ptr<const fx::RgbaImage> ApplyForegroundFilter(std::shared_ptr<const fx::RgbaImage> image, int e,
                                                           std::span<const float> values);

// Equal parameters: same type and label (keys are not compared); floats within 1e-7, integer
// types by their first int. An undefined type compares unequal.
bool IsUnivariableEqual(const AUNI_VARIABLE& a, const AUNI_VARIABLE& b);
// Equal entries: parameter lists of one length, pairwise equal. Lists of different length are
// unequal.
bool IsAlgorithmEqual(const _AstructAlgorithmItem& a, const _AstructAlgorithmItem& b);
