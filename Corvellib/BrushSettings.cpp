#include "BrushSettings.h"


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

int find_brush_setting(const char* name) {
  return find_name(kSettingNames, BRUSH_SETTINGS_COUNT, name);
}

int find_brush_input(const char* name) {
  return find_name(kInputNames, BRUSH_INPUTS_COUNT, name);
}

}  // namespace corvel
