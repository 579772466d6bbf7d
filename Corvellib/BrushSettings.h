#pragma once
// The setting and input vocabulary of a brush, in index order.

namespace corvel {

constexpr int BRUSH_SETTINGS_COUNT = 38;
constexpr int BRUSH_INPUTS_COUNT = 7;

enum BrushSetting {
  BRUSH_OPAQUE = 0,
  BRUSH_OPAQUE_MULTIPLY,
  BRUSH_OPAQUE_LINEARIZE,
  BRUSH_RADIUS_LOGARITHMIC,
  BRUSH_HARDNESS,
  BRUSH_DABS_PER_BASIC_RADIUS,
  BRUSH_DABS_PER_ACTUAL_RADIUS,
  BRUSH_DABS_PER_SECOND,
  BRUSH_RADIUS_BY_RANDOM,
  BRUSH_SPEED1_SLOWNESS,
  BRUSH_SPEED2_SLOWNESS,
  BRUSH_SPEED1_GAMMA,
  BRUSH_SPEED2_GAMMA,
  BRUSH_OFFSET_BY_RANDOM,
  BRUSH_OFFSET_BY_SPEED,
  BRUSH_OFFSET_BY_SPEED_SLOWNESS,
  BRUSH_SLOW_TRACKING,
  BRUSH_SLOW_TRACKING_PER_DAB,
  BRUSH_TRACKING_NOISE,
  BRUSH_COLOR_H,
  BRUSH_COLOR_S,
  BRUSH_COLOR_V,
  BRUSH_CHANGE_COLOR_H,
  BRUSH_CHANGE_COLOR_L,
  BRUSH_CHANGE_COLOR_HSL_S,
  BRUSH_CHANGE_COLOR_V,
  BRUSH_CHANGE_COLOR_HSV_S,
  BRUSH_SMUDGE,
  BRUSH_SMUDGE_LENGTH,
  BRUSH_ERASER,
  BRUSH_STROKE_THRESHOLD,
  BRUSH_STROKE_DURATION_LOGARITHMIC,
  BRUSH_STROKE_HOLDTIME,
  BRUSH_CUSTOM_INPUT,
  BRUSH_CUSTOM_INPUT_SLOWNESS,
  BRUSH_ELLIPTICAL_DAB_RATIO,
  BRUSH_ELLIPTICAL_DAB_ANGLE,
  BRUSH_DIRECTION_FILTER,
};

enum BrushInput {
  INPUT_PRESSURE = 0,
  INPUT_SPEED1,
  INPUT_SPEED2,
  INPUT_RANDOM,
  INPUT_STROKE,
  INPUT_DIRECTION,
  INPUT_CUSTOM,
};

// The word a setting file uses for the setting or input; null outside the range.
const char* brush_setting_name(int id);
const char* brush_input_name(int input);

// The values a setting may take. Every base value and curve point a brush receives (from a
// file, the package, a history line, a document or a caller) is held to them, so that no input
// can make a dab step unbounded; each range holds every real brush with room to spare.
struct BrushSettingRange {
  float min, max;
};
// The setting's range; {0, 0} outside 0..37.
BrushSettingRange brush_setting_range(int id);
// A base value held to the setting's range; NaN becomes the range's end nearest 0.
float clamp_brush_setting(int id, float value);

// Index of a name compared without regard to case, or -1 when unknown.
int find_brush_setting(const char* name);
int find_brush_input(const char* name);

}  // namespace corvel
