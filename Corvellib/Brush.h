#pragma once
// A brush: 38 settings with input curves, the dynamics that turn input events into dabs, and the
// smoothing of raw input points in front of them.

#include <cstdint>
#include <memory>
#include <vector>

#include "BrushSettings.h"
#include "Mapping.h"
#include "RandomSource.h"
#include "Surface.h"

namespace corvel {

// Everything a stroke moves; all 0 on a new brush.
struct BrushState {
  float x = 0, y = 0;  // input position after tracking smoothing
  float pressure = 0;
  float partial_dabs = 0;  // fraction of a dab carried to the next event
  float actual_radius = 0;
  float smudge_r = 0, smudge_g = 0, smudge_b = 0, smudge_a = 0;  // premultiplied by smudge_a
  float actual_x = 0, actual_y = 0;  // smoothed dab position
  float slow_dx = 0, slow_dy = 0;    // filtered velocity, basic radii per second
  float slow_speed1 = 0, slow_speed2 = 0;
  float stroke = 0;
  float stroke_started = 0;
  float custom_input = 0;
  float actual_ratio = 0, actual_angle = 0;
  float direction_dx = 0, direction_dy = 0;
  double total_painting_time = 0, idling_time = 0;

  bool operator==(const BrushState&) const = default;
};

struct STROKE_TRACK_POINT {
  float x;
  float y;
  float pressure;
  double dtime;
  int drawn;  // 1 once handed to stroke_to, 0 while held back
};

class Brush {
 public:
  // Most dabs one input event draws; the rest of that step is dropped. The widest real move
  // stays far below: a brush of 1 pixel radius at 2 dabs a radius reaches it only when the
  // pointer jumps 5000 pixels between two events.
  static constexpr int kMaxDabsPerStep = 10000;

  Brush();
  virtual ~Brush();
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;

  // Settings. Calls with an index outside 0..37 are refused (false) and change nothing.
  bool set_base_value(int id, float value);
  float get_base_value(int id) const;  // 0 outside 0..37
  bool set_mapping_n(int id, int input, int n);
  bool set_mapping_point(int id, int input, int index, float x, float y);
  void settings_base_values_have_changed();
  const Mapping& mapping(int id) const { return *m_settings[std::size_t(id)]; }
  // The colour word 0x00BBGGRR as the hue, saturation and value bases.
  void set_color_word(std::uint32_t colour);

  float current_value(int id) const { return m_currentValues[id]; }
  float speed_gamma(int i) const { return m_speedGamma[i]; }
  float speed_slope(int i) const { return m_speedSlope[i]; }
  float speed_offset(int i) const { return m_speedOffset[i]; }

  // Dynamics: one input event; true when the caller may end the stroke here.
  virtual bool stroke_to(Surface* surface, float x, float y, float pressure, double dtime);
  float count_dabs_to(float x, float y, float pressure, double dtime);
  void update_states_and_setting_values(float step_dx, float step_dy, float step_dpressure,
                                        double step_dtime);
  bool prepare_and_draw_dab(Surface* surface);

  // Smoothing: one raw input point, and the end of the track.
  bool stroketo(Surface* surface, float x, float y, float pressure, double dtime);
  void endstroke(Surface* surface);

  const BrushState& state() const { return m_state; }
  RandomSource& random() { return m_random; }
  int track_size() const { return m_trackSize; }
  const STROKE_TRACK_POINT& track_point(int i) const { return m_track[i]; }

 private:
  float base(int id) const { return m_settings[std::size_t(id)]->base_value; }
  float setting(int id) const { return m_currentValues[id]; }
  // Without curves the inputs go unread: a step need not compute them.
  bool any_curve() const;
  void restart_at(Surface* surface, float x, float y, float pressure);
  void mix_smudge_colour(float* r, float* g, float* b, float* eraser_target_alpha);
  void update_smudge(Surface* surface, float px, float py, float radius);
  void draw_held_segment(Surface* surface);

  std::vector<std::unique_ptr<Mapping>> m_settings;
  float m_currentValues[BRUSH_SETTINGS_COUNT] = {};
  float m_speedGamma[2] = {}, m_speedSlope[2] = {}, m_speedOffset[2] = {};
  float m_baseRadius = 1.0f;  // exp(base 3), unclamped; kept with the base value
  float m_derivedFrom[3] = {};  // bases 3, 11 and 12 when the values above were derived
  bool m_derivedValid = false;
  BrushState m_state;
  RandomSource m_random;

  // The newest raw points of the track, oldest first.
  STROKE_TRACK_POINT m_track[4] = {};
  int m_trackSize = 0;
};

}  // namespace corvel
