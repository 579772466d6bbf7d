#include "BrushSettings.h"

#include <algorithm>
#include <cmath>

namespace corvel {

namespace {

const char* const kSettingNames[BRUSH_SETTINGS_COUNT] = {
    "opaque",
    "opaque_multiply",
    "opaque_linearize",
    "radius_logarithmic",
    "hardness",
    "dabs_per_basic_radius",
    "dabs_per_actual_radius",
    "dabs_per_second",
    "radius_by_random",
    "speed1_slowness",
    "speed2_slowness",
    "speed1_gamma",
    "speed2_gamma",
    "offset_by_random",
    "offset_by_speed",
    "offset_by_speed_slowness",
    "slow_tracking",
    "slow_tracking_per_dab",
    "tracking_noise",
    "color_h",
    "color_s",
    "color_v",
    "change_color_h",
    "change_color_l",
    "change_color_hsl_s",
    "change_color_v",
    "change_color_hsv_s",
    "smudge",
    "smudge_length",
    "eraser",
    "stroke_threshold",
    "stroke_duration_logarithmic",
    "stroke_holdtime",
    "custom_input",
    "custom_input_slowness",
    "elliptical_dab_ratio",
    "elliptical_dab_angle",
    "direction_filter",
};

// In index order, like the names.
const BrushSettingRange kSettingRanges[BRUSH_SETTINGS_COUNT] = {
    {0, 2},      // opaque
    {0, 2},      // opaque_multiply
    {0, 2},      // opaque_linearize
    {-2, 7},     // radius_logarithmic: the engine draws radii of 0.2 to 800 pixels
    {0, 1},      // hardness
    {0, 6},      // dabs_per_basic_radius
    {0, 6},      // dabs_per_actual_radius
    {0, 80},     // dabs_per_second
    {0, 1.5f},   // radius_by_random
    {0, 0.2f},   // speed1_slowness
    {0, 3},      // speed2_slowness
    {-8, 8},     // speed1_gamma
    {-8, 8},     // speed2_gamma
    {0, 25},     // offset_by_random
    {-3, 3},     // offset_by_speed
    {0, 15},     // offset_by_speed_slowness
    {0, 10},     // slow_tracking
    {0, 10},     // slow_tracking_per_dab
    {0, 12},     // tracking_noise
    {0, 1},      // color_h
    {-0.5f, 1.5f},  // color_s
    {-0.5f, 1.5f},  // color_v
    {-2, 2},     // change_color_h
    {-2, 2},     // change_color_l
    {-2, 2},     // change_color_hsl_s
    {-2, 2},     // change_color_v
    {-2, 2},     // change_color_hsv_s
    {0, 1},      // smudge
    {0, 1},      // smudge_length
    {0, 1},      // eraser
    {0, 0.5f},   // stroke_threshold
    {-1, 7},     // stroke_duration_logarithmic
    {0, 10},     // stroke_holdtime
    {-5, 5},     // custom_input
    {0, 10},     // custom_input_slowness
    {0, 10},     // elliptical_dab_ratio: below 1 acts as 1
    {0, 180},    // elliptical_dab_angle
    {0, 10},     // direction_filter
};

const char* const kInputNames[BRUSH_INPUTS_COUNT] = {
    "pressure", "speed1", "speed2", "random", "stroke", "direction", "custom",
};

// ASCII only: a locale's case rules (a dotless i, say) must not change which setting a file names.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool equal_ignoring_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (ascii_lower(*a) != ascii_lower(*b)) return false;
  }
  return *a == *b;
}

int find_name(const char* const* names, int count, const char* name) {
  if (!name) return -1;
  for (int i = 0; i < count; ++i) {
    if (equal_ignoring_case(names[i], name)) return i;
  }
  return -1;
}

}  // namespace

const char* brush_setting_name(int id) {
  return id >= 0 && id < BRUSH_SETTINGS_COUNT ? kSettingNames[id] : nullptr;
}

const char* brush_input_name(int input) {
  return input >= 0 && input < BRUSH_INPUTS_COUNT ? kInputNames[input] : nullptr;
}

BrushSettingRange brush_setting_range(int id) {
  return id >= 0 && id < BRUSH_SETTINGS_COUNT ? kSettingRanges[id] : BrushSettingRange{0, 0};
}

float clamp_brush_setting(int id, float value) {
  const BrushSettingRange r = brush_setting_range(id);
  if (std::isnan(value)) return std::clamp(0.0f, r.min, r.max);
  return std::clamp(value, r.min, r.max);
}

int find_brush_setting(const char* name) {
  return find_name(kSettingNames, BRUSH_SETTINGS_COUNT, name);
}

int find_brush_input(const char* name) {
  return find_name(kInputNames, BRUSH_INPUTS_COUNT, name);
}

}  // namespace corvel
