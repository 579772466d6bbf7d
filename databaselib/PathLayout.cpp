/*
 * Places the characters of a string along a cubic Bézier curve. The curve is sampled into
 * kSegments + 1 points. The cumulative path length at each sample is compared with the running end
 * position of each character, and each character gets the sample the text has reached plus the
 * curve's local angle there. Centred and right alignment first pick the character and sample to
 * start from, and characters that do not fit are left out.
 */
#include <FTGL/ftgl.h>

#include <cmath>

#include "RenderText.h"

namespace {

constexpr int kSegments = 1000;

skpoint lerp(skpoint a, skpoint b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// A[k]: the path length from S[0] to S[k + 1].
std::vector<float> cumulativeLengths(const std::vector<skpoint>& samples) {
  std::vector<float> lengths(kSegments);
  float sum = 0;
  for (int k = 0; k < kSegments; ++k) {
    const float dx = samples[k + 1].x - samples[k].x, dy = samples[k + 1].y - samples[k].y;
    sum += std::sqrt(dx * dx + dy * dy);
    lengths[k] = sum;
  }
  return lengths;
}

// E[i]: where character i ends along the path.
std::vector<float> characterEnds(const std::wstring& text, float spacing, FTFont& font) {
  // Spacing scales half the width of "T": with that width 20 and spacing 1, gap is 5 and a space
  // advances 15.
  const float half = font.BBox(L"T").Upper().Xf() * 0.5f;
  const float gap = (spacing * half) * 0.5f;
  const float spaceAdvance = half + gap;
  std::vector<float> ends(text.size());
  float end = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const float advance = text[i] == L' ' ? spaceAdvance : font.BBox(&text[i], 1).Upper().Xf() + gap;
    end = float(double(end) + double(advance));
    ends[i] = end;
  }
  return ends;
}

struct Start {
  int character = 0;
  int sample = 0;
};

// Starts near the middle of both. h is the character whose end passes half the text, and g is the
// sample before the one that passes half the path. Stepping back one character at a time, it
// searches down for the latest sample m ≥ 1 where the path left before the middle, L/2 − A[m],
// exceeds the text from that character's start to the middle. It stops once the character or the
// sample reaches 0, or no sample fits.
Start centred(const std::vector<float>& A, const std::vector<float>& E) {
  const int n = int(E.size());
  const float L = A[kSegments - 1], T = E[n - 1];
  auto start = [&](int i) { return i > 0 ? E[i - 1] : 0.0f; };
  int h = 0;
  while (h < n && !(E[h] > T / 2)) ++h;
  if (h == n) h = 0;
  int g = 0;
  while (g < kSegments && !(A[g] > L / 2)) ++g;
  if (g == kSegments) g = 0;
  g = std::max(g - 1, 0);
  if (h == 0) return {0, g};

  int K = h, f = g, lastK = 0;
  for (;;) {
    if (f == 0) return {lastK, f};
    int m = f;
    while (m >= 1 && !(L / 2 - A[m] > T / 2 - start(K - 1))) --m;
    if (m < 1) return {lastK, f};
    K = K - 1;
    f = m;
    lastK = K;
    if (K == 0) return {K, f};
  }
}

// Works back from the last character: each character c takes the latest sample m, at or before the
// previous one, where the path after it, L − A[m−1], exceeds the text from c's start to the end.
// When a character finds no such sample, the last pair found is returned.
Start rightAligned(const std::vector<float>& A, const std::vector<float>& E) {
  const int n = int(E.size());
  const float L = A[kSegments - 1], T = E[n - 1];
  auto start = [&](int i) { return i > 0 ? E[i - 1] : 0.0f; };
  int c = n - 1, s = kSegments, lastK = 0, lastF = 0;
  for (;;) {
    int m = s;
    while (m >= 1 && !(L - A[m - 1] > T - start(c))) --m;
    if (m < 1) return {lastK, lastF};
    lastK = c;
    lastF = m;
    if (c == 0) return {0, m};
    --c;
    s = m;
  }
}

}  // namespace

std::vector<skpoint> GetPathSamples(const TEXT_DRAWING_FORMAT* format) {
  const skpoint p0{format->BPx0, format->BPy0}, p1{format->BPx1, format->BPy1};
  const skpoint p2{format->BPx2, format->BPy2}, p3{format->BPx3, format->BPy3};
  std::vector<skpoint> samples;
  samples.reserve(kSegments + 1);
  // t steps in double but is tested in float: 1000 samples, t = 0 … 0.999.
  for (double t = 0; float(t) < 1.0f; t += 0.001) {
    const float tf = float(t);
    const skpoint a = lerp(p0, p1, tf), b = lerp(p1, p2, tf), c = lerp(p2, p3, tf);
    samples.push_back(lerp(lerp(a, b, tf), lerp(b, c, tf), tf));
  }
  samples.push_back(p3);
  return samples;
}

float GetPathAngle(int index, const std::vector<skpoint>& samples) {
  const int last = int(samples.size()) - 1;
  const skpoint& after = samples[std::min(index + 1, last)];
  const skpoint& before = samples[std::max(index - 1, 0)];
  return std::atan2(after.y - before.y, after.x - before.x);
}

int GetPathPoints(const TEXT_DRAWING_FORMAT* format, const std::wstring& text,
                  std::vector<CHARACTER_INFO>& out, int align, float spacing, FTFont* textureFont) {
  if (text.empty() || !textureFont || align < 0 || align > 2) return 0;
  const std::vector<skpoint> S = GetPathSamples(format);
  const std::vector<float> A = cumulativeLengths(S);
  const std::vector<float> E = characterEnds(text, spacing, *textureFont);

  Start first;
  if (align == 1) first = centred(A, E);
  if (align == 2) first = rightAligned(A, E);
  const float startK = first.character > 0 ? E[first.character - 1] : 0.0f;

  int k = first.sample;
  for (int i = first.character; i < int(text.size()); ++i) {
    out.push_back({S[k], GetPathAngle(k, S), std::wstring(1, text[i])});
    // Align 0 moves k to the first sample whose path length passes character i's end, so E[0] = 12
    // stops at the first A[k] above 12. Other alignments measure from the start sample and the
    // start character.
    const float threshold = align == 0 ? E[i] : A[first.sample] + E[i] - startK;
    while (k < kSegments && !(A[k] > threshold)) ++k;
    if (k == kSegments) break;
  }
  return 0;
}
