// Brush dynamics: from input events to dabs.
#include <cmath>
#include <cstdio>

#include "Brush.h"
#include "ColorConversion.h"

namespace corvel {

namespace {

// Written as a float so that the degree-to-radian conversions below stay in single precision.
constexpr float kPi = 3.14159265358979323846f;

// A NaN fails both comparisons and comes back unchanged.
float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The factor of a filter s ← s + (target − s)(1 − fac): none below a constant of 0.001.
float decay(float t, float constant) { return constant > 0.001f ? std::exp(-t / constant) : 0.0f; }

// Where the smudge colour is sampled: the pixel under a position, as an integer, while that fits.
float sample_coordinate(float v, int* pixel) {
  // Past 1e9, or when not finite, the value is not converted to int; it goes out unchanged with
  // pixel 0. Otherwise it is rounded half up, e.g. 12.6 gives int(13.1) = 13.
  if (std::isfinite(v) && std::fabs(v) <= 1e9f) {
    *pixel = int(v + 0.5);
    return float(*pixel);
  }
  *pixel = 0;
  return v;  // refused by get_color
}

}  // namespace

// Sums three counts: the distance as a multiple of the actual radius, the distance as a multiple
// of the basic radius, and the elapsed time. Example: distance 10, actual radius 5 at 2 dabs per
// radius gives 4; basic density 0 adds 0; 0.1 s at 10 dabs per second adds 1; the total is 5. It
// also normalises actual_radius in the state as a side effect.
float Brush::count_dabs_to(float x, float y, float /*pressure*/, double dtime) {
  BrushState& s = m_state;
  // A fresh state holds radius 0, and dividing by it would give an infinite count.
  if (s.actual_radius == 0.0f) s.actual_radius = m_baseRadius;
  s.actual_radius = clamp(s.actual_radius, 0.2f, 800.0f);
  const float base_radius = clamp(m_baseRadius, 0.2f, 800.0f);

  const float xx = x - s.x, yy = y - s.y;
  float dist;
  // For a flat dab, the offset is rotated into the dab's axes and its cross-axis part is stretched
  // by the ratio. A move across the short axis therefore counts as longer and places more dabs.
  if (s.actual_ratio > 1.0f) {
    const float angle = s.actual_angle / 360.0f * 2.0f * kPi;
    const float cs = std::cos(angle), sn = std::sin(angle);
    const float xxr = xx * cs + yy * sn;
    const float yyr = (yy * cs - xx * sn) * s.actual_ratio;
    dist = std::sqrt(xxr * xxr + yyr * yyr);
  } else {
    dist = std::sqrt(xx * xx + yy * yy);
  }
  const float by_actual = dist / s.actual_radius * base(BRUSH_DABS_PER_ACTUAL_RADIUS);
  const float by_basic = dist / base_radius * base(BRUSH_DABS_PER_BASIC_RADIUS);
  return float(by_actual + by_basic + dtime * base(BRUSH_DABS_PER_SECOND));
}

// One dab step. It moves the tracked position and pressure and builds the inputs from the state
// before this step. It evaluates every setting from those inputs, then advances the filters with
// the new values. Finally it leaves the radius and ellipse that the next count_dabs_to and
// prepare_and_draw_dab read.
void Brush::update_states_and_setting_values(float step_dx, float step_dy, float step_dpressure,
                                             double step_dtime_in) {
  BrushState& s = m_state;
  // A time of zero or less becomes 1 ms, so the divisions by step_dtime below stay finite.
  if (step_dtime_in < 0.0) {
    std::puts("Time is running backwards!");
    std::fflush(stdout);
    step_dtime_in = 0.001;
  } else if (step_dtime_in == 0.0) {
    step_dtime_in = 0.001;
  }
  const float step_dtime = float(step_dtime_in);

  s.x += step_dx;
  s.y += step_dy;
  s.pressure = clamp(s.pressure + step_dpressure, 0.0f, 1.0f);

  const float base_radius = m_baseRadius;

  const float threshold = base(BRUSH_STROKE_THRESHOLD);
  // Hysteresis around the threshold. With a threshold of 0.1, a stroke starts above 0.1001 and
  // ends only at 0.0901 or below, so pressure wobbling near 0.1 does not keep resetting the stroke
  // input to 0.
  if (s.stroke_started == 0.0f) {
    if (s.pressure > threshold + 0.0001f) {
      s.stroke_started = 1.0f;
      s.stroke = 0.0f;
    }
  } else if (s.pressure <= threshold * 0.9f + 0.0001f) {
    s.stroke_started = 0.0f;
  }

  float inputs[BRUSH_INPUTS_COUNT] = {};
  // Drawn every step, so later random draws land the same whether or not any curve exists.
  inputs[INPUT_RANDOM] = m_random.unit();  // drawn whether used or not
  if (any_curve()) {
    inputs[INPUT_PRESSURE] = s.pressure;
    // The offset is 0.5 − slope·log(45 + gamma), so a filtered speed of 45 basic radii per second
    // maps to exactly 0.5.
    inputs[INPUT_SPEED1] = float(std::log(double(m_speedGamma[0]) + double(s.slow_speed1)) *
                                     double(m_speedSlope[0]) + double(m_speedOffset[0]));
    inputs[INPUT_SPEED2] = float(std::log(double(m_speedGamma[1]) + double(s.slow_speed2)) *
                                     double(m_speedSlope[1]) + double(m_speedOffset[1]));
    inputs[INPUT_STROKE] = s.stroke < 1.0f ? s.stroke : 1.0f;
    // atan2 in degrees lies in −180..180. Adding 180 and taking the remainder by 180 folds
    // opposite headings together: (1,0) and (−1,0) both give 0.
    inputs[INPUT_DIRECTION] = std::fmod(
        std::atan2(s.direction_dy, s.direction_dx) / (2.0f * kPi) * 360.0f + 180.0f, 180.0f);
    inputs[INPUT_CUSTOM] = s.custom_input;
  }

  // Velocity in basic radii per second, and the step length in basic radii. For example, 10 px in
  // 0.01 s with radius 5 gives 200 and 2.
  const float norm_dx = step_dx / step_dtime / base_radius;
  const float norm_dy = step_dy / step_dtime / base_radius;
  const float norm_speed = std::sqrt(norm_dx * norm_dx + norm_dy * norm_dy);
  const float norm_dist = norm_speed * step_dtime;

  // Must precede the filters below, which read these values.
  for (int k = 0; k < BRUSH_SETTINGS_COUNT; ++k) {
    m_currentValues[k] = m_settings[std::size_t(k)]->calculate(inputs);
  }

  {
    // The factor is fixed per dab, not per second. A slowness of 0 gives a factor of 1, so the dab
    // position jumps straight to the tracked one.
    const float fac = 1.0f - decay(1.0f, setting(BRUSH_SLOW_TRACKING_PER_DAB));
    s.actual_x += (s.x - s.actual_x) * fac;
    s.actual_y += (s.y - s.actual_y) * fac;
  }
  {
    float fac = 1.0f - decay(step_dtime, setting(BRUSH_SPEED1_SLOWNESS));
    s.slow_speed1 += (norm_speed - s.slow_speed1) * fac;
    fac = 1.0f - decay(step_dtime, setting(BRUSH_SPEED2_SLOWNESS));
    s.slow_speed2 += (norm_speed - s.slow_speed2) * fac;
  }
  {
    // The floor of 0.002 stays above decay's 0.001 cutoff, so the velocity is always filtered. A
    // setting of 0 and a 1 ms step give a factor of 1 − e^−0.5 ≈ 0.39.
    float c = std::exp(setting(BRUSH_OFFSET_BY_SPEED_SLOWNESS) * 0.01f) - 1.0f;
    if (c < 0.002f) c = 0.002f;
    const float fac = 1.0f - decay(step_dtime, c);
    s.slow_dx += (norm_dx - s.slow_dx) * fac;
    s.slow_dy += (norm_dy - s.slow_dy) * fac;
  }
  {
    // Here the filter's time is the distance moved in basic radii, not seconds.
    float dx = step_dx / base_radius, dy = step_dy / base_radius;
    const float step_in_radii = std::sqrt(dx * dx + dy * dy);
    const float c = std::exp(setting(BRUSH_DIRECTION_FILTER) * 0.5f) - 1.0f;
    const float fac = 1.0f - decay(step_in_radii, c);
    const float ddx = s.direction_dx - dx, ddy = s.direction_dy - dy;
    const float sdx = s.direction_dx + dx, sdy = s.direction_dy + dy;
    // A turn of 180 degrees is no change of direction.
    if (ddx * ddx + ddy * ddy > sdx * sdx + sdy * sdy) {
      dx = -dx;
      dy = -dy;
    }
    s.direction_dx += (dx - s.direction_dx) * fac;
    s.direction_dy += (dy - s.direction_dy) * fac;
  }
  {
    // Advances by a fixed time of 0.1 per dab step.
    const float fac = 1.0f - decay(0.1f, setting(BRUSH_CUSTOM_INPUT_SLOWNESS));
    s.custom_input += (setting(BRUSH_CUSTOM_INPUT) - s.custom_input) * fac;
  }

  {
    // The distance in basic radii is scaled by exp(−duration). A duration of 2 needs about 7.4
    // radii to reach 1. The value wraps at 1 + holdtime; the maximum holdtime of 10 gives 11,
    // which holds it at 1.
    const float frequency = std::exp(-setting(BRUSH_STROKE_DURATION_LOGARITHMIC));
    s.stroke += norm_dist * frequency;
    if (s.stroke < 0.0f) s.stroke = 0.0f;
    const float wrap = 1.0f + setting(BRUSH_STROKE_HOLDTIME);
    if (s.stroke > wrap) {
      if (wrap > 10.9f) {
        s.stroke = 1.0f;  // never starts again
      } else {
        s.stroke = std::fmod(s.stroke, wrap);
        if (s.stroke < 0.0f) s.stroke = 0.0f;
      }
    }
  }

  s.actual_radius = clamp(std::exp(setting(BRUSH_RADIUS_LOGARITHMIC)), 0.2f, 800.0f);
  s.actual_ratio = setting(BRUSH_ELLIPTICAL_DAB_RATIO);
  s.actual_angle = setting(BRUSH_ELLIPTICAL_DAB_ANGLE);
}

// Blends the premultiplied smudge colour with the brush colour by the smudge amount, capped at 1,
// then divides by the resulting alpha. Amount 0.5 with smudge alpha 0 gives alpha 0.5 and the
// brush colour unchanged. Alpha reaches 0 only at full smudge over an empty smudge.
void Brush::mix_smudge_colour(float* r, float* g, float* b, float* eraser_target_alpha) {
  const BrushState& s = m_state;
  const float fac = setting(BRUSH_SMUDGE) < 1.0f ? setting(BRUSH_SMUDGE) : 1.0f;
  *eraser_target_alpha = clamp(fac * s.smudge_a + (1.0f - fac), 0.0f, 1.0f);
  if (*eraser_target_alpha > 0.0f) {
    *r = (fac * s.smudge_r + (1.0f - fac) * *r) / *eraser_target_alpha;
    *g = (fac * s.smudge_g + (1.0f - fac) * *g) / *eraser_target_alpha;
    *b = (fac * s.smudge_b + (1.0f - fac) * *b) / *eraser_target_alpha;
  } else {
    *r = 1.0f;  // the colour cannot show: red makes it obvious if it ever does
    *g = 0.0f;
    *b = 0.0f;
  }
}

// Smudge length is the share of the old smudge colour that is kept; the rest comes from the
// surface sample at the dab's rounded position. A length of 0 replaces the smudge colour with the
// sample, stored premultiplied by its alpha.
void Brush::update_smudge(Surface* surface, float px, float py, float radius) {
  BrushState& s = m_state;
  float fac = setting(BRUSH_SMUDGE_LENGTH);
  if (fac < 0.0f) fac = 0.0f;
  std::printf("smudge fac = %.3f, r = %.3f, g = %.3f b = %.3f a = %.3f\n", fac, s.smudge_r,
              s.smudge_g, s.smudge_b, s.smudge_a);
  int ipx, ipy;
  const float sx = sample_coordinate(px, &ipx), sy = sample_coordinate(py, &ipy);
  float r, g, b, a;
  surface->get_color(sx, sy, radius, &r, &g, &b, &a);
  std::printf("color px = %d, py = %d, r = %.3f, g = %.3f b = %.3f a = %.3f\n", ipx, ipy,
              r * 256, g * 256, b * 256, a * 256);
  std::fflush(stdout);
  s.smudge_a = clamp(fac * s.smudge_a + (1.0f - fac) * a, 0.0f, 1.0f);
  s.smudge_r = fac * s.smudge_r + (1.0f - fac) * r * a;
  s.smudge_g = fac * s.smudge_g + (1.0f - fac) * g * a;
  s.smudge_b = fac * s.smudge_b + (1.0f - fac) * b * a;
}

// Works out opacity, position, radius and colour, then draws. The returned draw_dab result tells
// stroke_to whether anything was painted.
bool Brush::prepare_and_draw_dab(Surface* surface) {
  BrushState& s = m_state;

  if (m_currentValues[BRUSH_OPAQUE] < 0.0f) m_currentValues[BRUSH_OPAQUE] = 0.0f;
  float opaque = clamp(setting(BRUSH_OPAQUE) * setting(BRUSH_OPAQUE_MULTIPLY), 0.0f, 1.0f);
  if (setting(BRUSH_OPAQUE_LINEARIZE) != 0.0f) {
    // Overlapping dabs add up: correct for how many cover one spot.
    float dabs = (base(BRUSH_DABS_PER_BASIC_RADIUS) + base(BRUSH_DABS_PER_ACTUAL_RADIUS)) * 2.0f;
    if (dabs < 1.0f) dabs = 1.0f;
    dabs = 1.0f + base(BRUSH_OPAQUE_LINEARIZE) * (dabs - 1.0f);
    opaque = 1.0f - std::pow(1.0f - opaque, 1.0f / dabs);
  }

  float px = s.actual_x, py = s.actual_y;
  const float base_radius = m_baseRadius;
  // Filtered velocity in radii per second, times the setting, times 0.1 radii, gives an offset in
  // pixels.
  if (setting(BRUSH_OFFSET_BY_SPEED) != 0.0f) {
    px += s.slow_dx * setting(BRUSH_OFFSET_BY_SPEED) * 0.1f * base_radius;
    py += s.slow_dy * setting(BRUSH_OFFSET_BY_SPEED) * 0.1f * base_radius;
  }
  if (setting(BRUSH_OFFSET_BY_RANDOM) != 0.0f) {
    float amount = setting(BRUSH_OFFSET_BY_RANDOM);
    if (amount < 0.0f) amount = 0.0f;
    px += m_random.gauss() * amount * base_radius;
    py += m_random.gauss() * amount * base_radius;
  }

  float radius = s.actual_radius;
  if (setting(BRUSH_RADIUS_BY_RANDOM) != 0.0f) {
    radius = std::exp(setting(BRUSH_RADIUS_LOGARITHMIC) +
                      m_random.gauss() * setting(BRUSH_RADIUS_BY_RANDOM));
    radius = clamp(radius, 0.2f, 800.0f);
    // A dab larger than planned spreads the same paint: it is drawn fainter.
    const float ratio = s.actual_radius / radius;
    const float correction = ratio * ratio;
    if (correction <= 1.0f) opaque *= correction;
  }

  // The colour stays in HSV for the shifts below. Smudge mixing works in RGB, hence the round
  // trip.
  float h = base(BRUSH_COLOR_H), sat = base(BRUSH_COLOR_S), v = base(BRUSH_COLOR_V);
  float eraser_target_alpha = 1.0f;
  if (setting(BRUSH_SMUDGE) > 0.0f) {
    hsv_to_rgb(&h, &sat, &v);
    mix_smudge_colour(&h, &sat, &v, &eraser_target_alpha);
    rgb_to_hsv(&h, &sat, &v);
  }

  // At a smudge length of 1 the sample would get weight 0, so sampling is skipped.
  if (setting(BRUSH_SMUDGE_LENGTH) < 1.0f &&
      (std::fabs(setting(BRUSH_SMUDGE)) > 1e-16f || mapping(BRUSH_SMUDGE).inputs_used() != 0)) {
    update_smudge(surface, px, py, radius);
  }

  // An eraser setting of 1 makes the target alpha 0.
  if (setting(BRUSH_ERASER) != 0.0f) eraser_target_alpha *= 1.0f - setting(BRUSH_ERASER);

  h += setting(BRUSH_CHANGE_COLOR_H);
  sat += setting(BRUSH_CHANGE_COLOR_HSV_S);
  v += setting(BRUSH_CHANGE_COLOR_V);
  if (setting(BRUSH_CHANGE_COLOR_L) != 0.0f || setting(BRUSH_CHANGE_COLOR_HSL_S) != 0.0f) {
    hsv_to_rgb(&h, &sat, &v);
    rgb_to_hsl(&h, &sat, &v);
    v += setting(BRUSH_CHANGE_COLOR_L);
    sat += setting(BRUSH_CHANGE_COLOR_HSL_S);
    hsl_to_rgb(&h, &sat, &v);
    rgb_to_hsv(&h, &sat, &v);
  }

  // After this conversion, h, sat and v hold red, green and blue.
  hsv_to_rgb(&h, &sat, &v);
  return surface->draw_dab(px, py, radius, h, sat, v, opaque, setting(BRUSH_HARDNESS),
                           eraser_target_alpha, s.actual_ratio, s.actual_angle);
}

// Starts a fresh state at the point but keeps the two timers that stroke_to's return value depends
// on. The sample radius covers random offsets: a base of 3 with an offset of 1 samples radius 9.
void Brush::restart_at(Surface* surface, float x, float y, float pressure) {
  const double painting = m_state.total_painting_time, idling = m_state.idling_time;
  m_state = BrushState{};
  m_state.total_painting_time = painting;
  m_state.idling_time = idling;
  m_state.x = m_state.actual_x = x;
  m_state.y = m_state.actual_y = y;
  m_state.pressure = pressure;
  m_state.stroke = 1.0f;

  const float base_radius = m_baseRadius;
  const float radius = base_radius + base_radius * 2.0f * base(BRUSH_OFFSET_BY_RANDOM);
  int ix, iy;
  const float sx = sample_coordinate(x, &ix), sy = sample_coordinate(y, &iy);
  // The colour is kept as sampled, not multiplied by its alpha.
  surface->get_color(sx, sy, radius, &m_state.smudge_r, &m_state.smudge_g, &m_state.smudge_b,
                     &m_state.smudge_a);
}

// Smooths the point, counts the dabs to it, and draws each at its fraction of the way. The
// fraction left over is carried in partial_dabs. Returns whether enough painting or idling time
// has passed to end the stroke.
bool Brush::stroke_to(Surface* surface, float x, float y, float pressure, double dtime) {
  BrushState& s = m_state;
  pressure = clamp(pressure, 0.0f, 1.0f);
  // Beyond 1e10, the point becomes the origin at zero pressure. Between 1e8 and 1e10, or NaN, the
  // next line returns without changing anything.
  if (x > 1e10f || y > 1e10f || x < -1e10f || y < -1e10f) {
    std::printf("Warning: ignoring brush::stroke_to with insane inputs (x = %f, y = %f)\n",
                double(x), double(y));
    std::fflush(stdout);
    x = 0.0f;
    y = 0.0f;
    pressure = 0.0f;
  }
  if (!(x < 1e8f && y < 1e8f && x > -1e8f && y > -1e8f)) return false;

  if (dtime < 0.0) {
    std::printf("Time jumped backwards by dtime=%f seconds!\n", dtime);
    std::fflush(stdout);
  }
  if (dtime <= 0.0) dtime = 0.0001;

  // Pressure 0 in the inner call keeps it from recursing again. Nearly all the time goes to that
  // silent move.
  if (dtime > 0.1 && pressure != 0.0f && s.pressure == 0.0f) {
    // Lifted and set down again after a while: move there without painting first.
    stroke_to(surface, x, y, 0.0f, dtime - 0.0001);
    dtime = 0.0001;
  }

  const float base_radius = m_baseRadius;
  if (base(BRUSH_TRACKING_NOISE) != 0.0f) {
    x += m_random.gauss() * base(BRUSH_TRACKING_NOISE) * base_radius;
    y += m_random.gauss() * base(BRUSH_TRACKING_NOISE) * base_radius;
  }
  {
    const float slowness = base(BRUSH_SLOW_TRACKING);
    // Time-based tracking: slowness 1 and 10 ms give a factor of e^−1, so the point moves 63% of
    // the way.
    const float fac = slowness > 0.001f ? float(std::exp((-100.0 * dtime) / slowness)) : 0.0f;
    x = s.x + (x - s.x) * (1.0f - fac);
    y = s.y + (y - s.y) * (1.0f - fac);
  }

  float covered = s.partial_dabs;
  float todo = count_dabs_to(x, y, pressure, dtime);

  // After a gap of over 5 s, no dabs are drawn; the count above is dropped.
  if (dtime > 5.0) {
    restart_at(surface, x, y, pressure);
    return true;
  }

  enum { UNKNOWN, YES, NO } painted = UNKNOWN;
  double left = dtime;
  // An infinite count (a setting of "inf") would never finish.
  int dabs = 0;
  while (covered + todo >= 1.0f && std::isfinite(todo)) {
    if (++dabs > kMaxDabsPerStep) {
      todo = 0.0f;
      break;
    }
    float step;
    if (covered > 0.0f) {
      step = (1.0f - covered) / todo;
      covered = 0.0f;
    } else {
      step = 1.0f / todo;
    }
    const float step_dx = step * (x - s.x), step_dy = step * (y - s.y);
    const float old_x = s.x, old_y = s.y;
    update_states_and_setting_values(step_dx, step_dy, step * (pressure - s.pressure),
                                     step * left);
    if (prepare_and_draw_dab(surface))
      painted = YES;
    else if (painted == UNKNOWN)
      painted = NO;
    left -= step * left;
    // Recounted from the moved position, the new radius and the remaining time.
    todo = count_dabs_to(x, y, pressure, left);
    // Far from the origin a small step can vanish in float rounding: the brush would never
    // arrive. The remainder step below still moves it to the point.
    if ((step_dx != 0.0f || step_dy != 0.0f) && s.x == old_x && s.y == old_y) {
      todo = 0.0f;
      break;
    }
  }
  if (!std::isfinite(todo)) todo = 0.0f;

  const float dp = pressure - s.pressure;
  // Brings the state exactly to the point with the time left over.
  update_states_and_setting_values(x - s.x, y - s.y, dp, left);
  s.partial_dabs = covered + todo;

  // An event with no dab continues whatever came before: idling if already idle or never painted,
  // otherwise painting.
  if (painted == UNKNOWN) painted = (s.idling_time > 0.0 || s.total_painting_time == 0.0) ? NO : YES;
  if (painted == YES) {
    s.total_painting_time += dtime;
    s.idling_time = 0.0;
    // At pressure 0.5, the stroke may end after 5.5 s of painting, unless pressure is rising.
    return s.total_painting_time > 4.0 + 3.0 * pressure && dp >= 0.0f;
  }
  s.idling_time += dtime;
  // Before any paint, one idle second suffices. Otherwise painting plus idling must exceed 1.2 +
  // 5·pressure seconds.
  if (s.total_painting_time == 0.0) return s.idling_time > 1.0;
  return s.total_painting_time + s.idling_time > 1.2 + 5.0 * pressure;
}

}  // namespace corvel
