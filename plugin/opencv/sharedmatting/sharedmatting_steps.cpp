// Shared-sampling alpha matting (Gastal and Oliveira, 2010): expansion of the known regions,
// sample gathering along rays, refinement over the neighbourhood and local smoothing, then the
// matte's smoothing and the premultiplied cut-out.
//
// The float and double precision of each expression is deliberate, and so are comparisons
// written as "e < best": an energy that is not a number must never win.
#include <cmath>
#include <ctime>
#include <iostream>

#include <opencv2/imgproc.hpp>

#include "Guarded.h"
#include "sharedmatting.h"

namespace {

double dot(const cv::Vec3d& a, const cv::Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double squaredNorm(const cv::Vec3d& a) { return dot(a, a); }

// Distance of colour c from the line through f and b, at the line's own alpha, scaled to 0..1.
float distortion(const cv::Vec3d& c, const cv::Vec3d& f, const cv::Vec3d& b, double denominator) {
  // a is where c projects onto the line from b to f: c = b gives 0 and c = f gives 1. When f
  // equals b the denominator is 0, and the result is not a number.
  const float a = float(dot(c - b, f - b) / denominator);
  return float(std::sqrt(squaredNorm(c - (double(a) * f + (1.0 - double(a)) * b)))) / 255.f;
}

// Prints the label, runs the step when run is true, then prints the elapsed processor clock
// divided by a fixed constant.
void timeStep(const char* label, bool run, const std::function<void()>& step) {
  const std::clock_t start = std::clock();
  std::cout << label << std::flush;
  if (run) step();
  std::cout << "    over!!!" << std::endl;
  std::cout << double(float(std::clock() - start)) / 2500000.0 << std::endl;
}

}  // namespace

int SharedMatting::runMatting() {
  return guarded(nullptr, [&] { return computeMatte(); });
}

// When stopped, the input check is skipped. Expansion does not run, and each later step returns at
// its first stop check.
int SharedMatting::computeMatte() {
  // A stopped trimap load leaves none; without one there is nothing to matte from.
  if (!stopped() && (m_image.empty() || m_trimap.empty() || m_trimap.size() != m_image.size())) return -1;
  timeStep("Expanding...", !stopped(), [&] { expandKnownRegions(); });
  timeStep("Gathering...", true, [&] { gatherSamples(); });
  timeStep("Refining...", true, [&] { refineSamples(); });
  timeStep("LocalSmoothing...", true, [&] { localSmoothing(); });
  if (stopped()) return 0;
  smoothMatte();
  if (!stopped()) composeResult();
  return 0;
}

// The radius is forced to 6 on every run. The colour limit is 3 × 5² = 75, as a squared BGR
// distance. The trimap's first channel is copied into the integer table first. Each unknown pixel
// then takes the label of a known pixel within a distance of 6 whose colour lies within the limit;
// the rest are listed as unknown, as (row, col) points.
void SharedMatting::expandKnownRegions() {
  m_nExpandRadius = 6;
  const int threshold = int(3.f * m_fColorThreshold * m_fColorThreshold);
  const float radius = float(m_nExpandRadius);
  if (!stopped()) {
    for (int k = 0; k < m_nHeight; ++k) {
      const unsigned char* row = m_trimap.ptr<unsigned char>(k);
      for (int i = 0; i < m_nWidth; ++i) trimapValue(k, i) = row[i * m_trimap.channels()];
    }
  }
  m_unknownPixels.clear();

  std::vector<labelPoint> pending;
  for (int k = 0; k < m_nHeight; ++k) {
    for (int i = 0; i < m_nWidth; ++i) {
      // A stop jumps past the relabelling, so the trimap table keeps its old unknowns and the
      // unknown list is partial.
      if (stopped()) goto scanned;
      if (isKnown(trimapValue(k, i))) continue;
      const cv::Vec3d c = color(k, i);
      float best = 10000.f;
      int label = -1;
      // 1: known and a match; 0: known but too far, which ends the row or column; -1 otherwise.
      auto examine = [&](int row, int col) {
        const int value = trimapValue(row, col);
        if (!isKnown(value)) return -1;
        const float d = sqrtf(float((k - row) * (k - row) + (i - col) * (i - col)));
        if (d > radius) return 0;
        // With "<=", a candidate at the same distance as the best so far replaces it.
        if (float(squaredNorm(c - color(row, col))) <= float(threshold) && d <= best) {
          best = d;
          label = value;
          return 1;
        }
        return -1;
      };
      // Ring m is the square border at Chebyshev distance m, clipped to the image: its left and
      // right columns first, then its top and bottom rows. The search ends at the first ring that
      // yields a label.
      for (int m = 0; m <= m_nExpandRadius && label < 0; ++m) {
        const int r1 = std::max(k - m, 0), r2 = std::min(k + m, m_nHeight - 1);
        const int c1 = std::max(i - m, 0), c2 = std::min(i + m, m_nWidth - 1);
        for (int p = r1; p <= r2 && label < 0; ++p) {
          const int left = examine(p, c1);
          if (left == 0) continue;
          // A match on the left column ends this ring's column pass without examining the right
          // side.
          if (left == 1) break;
          examine(p, c2);
        }
        for (int col = c1; col <= c2 && label < 0; ++col) {
          if (examine(r1, col) == 0) continue;
          examine(r2, col);
        }
      }
      if (label >= 0)
        pending.push_back({k, i, label});
      else
        m_unknownPixels.push_back(cv::Point(k, i));
    }
  }
scanned:
  if (stopped()) return;
  // Labels are applied only after the whole scan, so a pixel labelled in this pass never serves as
  // a known neighbour for another pixel in the same pass.
  for (const labelPoint& p : pending) trimapValue(p.row, p.col) = p.label;
}

// With 6 rays the step is 60°. The per-pixel offset is (col % 9 + 3 × (row % 3)) × 60° / 9; for
// row 4, col 10 that is (1 + 3) × 6.67° ≈ 26.7°, and at most 14 × 6.67° ≈ 93°. Each ray advances 2
// pixels at a time and records its first foreground hit and its first background hit, so each list
// gets at most one point per ray.
void SharedMatting::castRays(int row, int col, std::vector<cv::Point>& foreground,
                             std::vector<cv::Point>& background) const {
  const float step = float(360.0 / m_nRayCount);
  const float offset = float((col % 9) + 3 * (row % 3)) * (step / 9.f);
  for (int j = 0; j < m_nRayCount; ++j) {
    const float theta = float(double((float(j) * step + offset) / 180.f) * 3.1415926);
    const float s = sinf(theta), c = cosf(theta);
    bool haveForeground = false, haveBackground = false;
    for (int z = 1;; ++z) {
      const int r = int(s * float(2 * z) + float(row));
      const int cc = int(float(2 * z) * c + float(col));
      if (r >= m_nHeight || cc >= m_nWidth || r < 0 || cc < 0) break;
      const int value = trimapValue(r, cc);
      if (!haveForeground && value == 255) {
        foreground.push_back(cv::Point(r, cc));
        haveForeground = true;
      } else if (!haveBackground && value == 0) {
        background.push_back(cv::Point(r, cc));
        haveBackground = true;
      }
      if (haveForeground && haveBackground) break;
    }
  }
}

// x is the row and y the column. The step is 1 / max(|ux|, |uy|), so the longer axis advances
// about one pixel per sample: dx = 3, dy = 4 gives n = 5, ux = 0.6, uy = 0.8 and step 1.25. The
// energy is the sum of the squared colour changes between consecutive samples, each truncated to
// an integer, and the walk ends at the image border or once it reaches the target on either axis.
float SharedMatting::pathEnergy(int x0, int y0, int x1, int y1) const {
  const float dx = float(x1 - x0), dy = float(y1 - y0);
  const double n = double(sqrtf(dx * dx + dy * dy)) + 1e-7;
  const float ux = float(dx / n), uy = float(dy / n);
  const float step = float(std::min(1.0 / (std::fabs(uy) + 1e-10), 1.0 / (std::fabs(ux) + 1e-10)));
  float energy = 0.f;
  int previousRow = x0, previousCol = y0;
  cv::Vec3d previous = color(x0, y0);
  for (float t = 0.f;; t += step) {
    const int r = int(double(float(x0) + ux * t) + 0.5);
    if (r >= m_nHeight || r < 0) return energy;
    const int c = int(double(float(y0) + uy * t) + 0.5);
    if (c >= m_nWidth || c < 0) return energy;
    float w = 1.f;
    if (r < previousRow && c == previousCol)
      w = uy;
    else if (r == previousRow && c < previousCol)
      w = ux;
    const cv::Vec3d here = color(r, c);
    energy += float(int(squaredNorm(here - previous))) * w;
    previousRow = r;
    previousCol = c;
    previous = here;
    if (std::fabs(ux * t) >= std::fabs(dx) || std::fabs(uy * t) >= std::fabs(dy)) return energy;
  }
}

// A cheaper path to the foreground gives a value near 1. An empty list keeps its 1e10, so when
// both lists are empty the value is 0.5.
float SharedMatting::foregroundProbability(int row, int col, const std::vector<cv::Point>& foreground,
                                           const std::vector<cv::Point>& background) const {
  float eF = 1e10f, eB = 1e10f;
  for (const cv::Point& f : foreground) eF = std::min(eF, pathEnergy(row, col, f.x, f.y));
  for (const cv::Point& b : background) eB = std::min(eB, pathEnergy(row, col, b.x, b.y));
  return float(eB / (double(eF + eB) + 1e-10));
}

// Mean squared colour difference from the centre over a 5 × 5 window clipped to the image; in a
// corner only 3 × 3 = 9 pixels count.
float SharedMatting::localColorVariance(int x, int y) const {
  const int r1 = std::max(x - 2, 0), r2 = std::min(x + 2, m_nHeight - 1);
  const int c1 = std::max(y - 2, 0), c2 = std::min(y + 2, m_nWidth - 1);
  const cv::Vec3d center = color(x, y);
  float sum = 0.f;
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) sum += float(squaredNorm(color(r, c) - center));
  return float(sum / (double((r2 - r1 + 1) * (c2 - c1 + 1)) + 1e-10));
}

// Sum of the squared distortions over the 3 × 3 neighbourhood, clipped to the image, all measured
// against the same f–b line.
float SharedMatting::chromaticDistortion(int x, int y, const cv::Vec3d& f, const cv::Vec3d& b) const {
  const double d = squaredNorm(f - b);
  const int r1 = std::max(x - 1, 0), r2 = std::min(x + 1, m_nHeight - 1);
  const int c1 = std::max(y - 1, 0), c2 = std::min(y + 1, m_nWidth - 1);
  float sum = 0.f;
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) {
      const float m = distortion(color(r, c), f, b, d);
      sum += m * m;
    }
  return sum;
}

// An implied alpha outside [-0.1, 1.1] returns 1e20, the same value gatherSamples starts its best
// from, so that pair can never win. Otherwise the energy is a² × n³ × dF × dB⁴, where a mixes
// alpha with the foreground probability pF.
float SharedMatting::pairEnergy(int x, int y, int fx, int fy, int bx, int by, float dF, float pF) const {
  const cv::Vec3d f = color(fx, fy), b = color(bx, by), i = color(x, y);
  const float alpha = float(dot(i - b, f - b) / (squaredNorm(f - b) + 1e-7));
  if (alpha > 1.1f || alpha < -0.1f) return 1e20f;
  const float n = chromaticDistortion(x, y, f, b);
  const float a = (1.f - 2.f * pF) * alpha + pF;
  const float dB = sqrtf(float((x - bx) * (x - bx) + (y - by) * (y - by)));
  return a * a * (n * n * n) * dF * (dB * dB * dB * dB);
}

// Every unknown pixel gets a tuple at its own index n, recorded in sampleIndex. found becomes 1
// only when some pair scored below 1e20. A stop returns with fewer tuples than unknown pixels,
// which refineSamples checks for.
void SharedMatting::gatherSamples() {
  std::vector<cv::Point> foreground, background;
  m_tuples.clear();
  m_tuples.reserve(m_unknownPixels.size());
  for (std::size_t n = 0; n < m_unknownPixels.size(); ++n) {
    if (stopped()) return;
    const cv::Point p = m_unknownPixels[n];
    foreground.clear();
    background.clear();
    castRays(p.x, p.y, foreground, background);
    const float pF = foregroundProbability(p.x, p.y, foreground, background);

    Tuple tuple;
    float best = 1e20f;
    const cv::Point* bestF = nullptr;
    const cv::Point* bestB = nullptr;
    for (const cv::Point& f : foreground) {
      if (stopped()) break;
      // Without a background sample there is no pair to score, and the tuple keeps found = -1.
      if (background.empty()) continue;
      const float dF = sqrtf(float((p.x - f.x) * (p.x - f.x) + (p.y - f.y) * (p.y - f.y)));
      for (std::size_t k = 0; k < background.size(); ++k) {
        if (k > 0 && stopped()) break;
        const cv::Point& b = background[k];
        const float e = pairEnergy(p.x, p.y, f.x, f.y, b.x, b.y, dF, pF);
        if (e < best) {
          best = e;
          bestF = &f;
          bestB = &b;
        }
      }
    }
    if (bestF) {
      tuple.foreground = color(bestF->x, bestF->y);
      tuple.background = color(bestB->x, bestB->y);
      tuple.foregroundPos = *bestF;
      tuple.backgroundPos = *bestB;
      tuple.foregroundVariance = localColorVariance(bestF->x, bestF->y);
      tuple.backgroundVariance = localColorVariance(bestB->x, bestB->y);
      tuple.found = 1;
    }
    m_tuples.push_back(tuple);
    sampleIndex(p.x, p.y) = int(n);
  }
}

// An unknown pixel whose index lies beyond the refined records gets the default record, with alpha
// 0 and confidence 0.
SharedMatting::Ftuple SharedMatting::ftupleAt(int row, int col) const {
  const int value = trimapValue(row, col);
  if (isKnown(value)) {
    const cv::Vec3d c = color(row, col);
    return {c, c, value == 255 ? 1.f : 0.f, 1.f};
  }
  const std::size_t index = std::size_t(m_sampleIndex[std::size_t(row) * std::size_t(m_nWidth) + std::size_t(col)]);
  return index < m_ftuples.size() ? m_ftuples[index] : Ftuple{};
}

void SharedMatting::refineSamples() {
  // Known pixels' records are their own colour with alpha 0 or 1 (ftupleAt); only the unknown
  // ones are stored.
  m_ftuples.assign(m_tuples.size(), Ftuple{});
  // Known pixels get alpha 255 or 0 here; unknown pixels get theirs in localSmoothing.
  for (int r = 0; r < m_nHeight; ++r)
    for (int c = 0; c < m_nWidth; ++c) {
      if (stopped()) return;
      const int value = trimapValue(r, c);
      if (value == 255) alphaAt(r, c) = 255;
      if (value == 0) alphaAt(r, c) = 0;
    }

  // A gathering cut short by a stop that was lifted since has no tuple for every pixel.
  if (m_tuples.size() != m_unknownPixels.size()) return;
  for (const cv::Point& p : m_unknownPixels) {
    if (stopped()) return;
    const cv::Vec3d cp = color(p.x, p.y);
    const int r1 = std::max(p.x - 5, 0), r2 = std::min(p.x + 5, m_nHeight - 1);
    const int c1 = std::max(p.y - 5, 0), c2 = std::min(p.y + 5, m_nWidth - 1);
    // m stays sorted ascending and holds the three smallest distortions of this pixel's colour
    // among the usable tuples of its 11 × 11 window. A distortion that is not a number fails every
    // comparison and is dropped.
    float m[3] = {1e10f, 1e10f, 1e10f};
    const Tuple* kept[3] = {nullptr, nullptr, nullptr};
    int count = 0;
    for (int r = r1; r <= r2; ++r)
      for (int c = c1; c <= c2; ++c) {
        if (isKnown(trimapValue(r, c))) continue;
        const std::size_t index = std::size_t(sampleIndex(r, c));
        if (index >= m_tuples.size() || m_tuples[index].found != 1) continue;
        const Tuple& t = m_tuples[index];
        const float d = distortion(cp, t.foreground, t.background, squaredNorm(t.foreground - t.background));
        if (d > m[2]) continue;
        int slot = d < m[0] ? 0 : d < m[1] ? 1 : d < m[2] ? 2 : -1;
        if (slot < 0) continue;
        for (int s = 2; s > slot; --s) {
          m[s] = m[s - 1];
          kept[s] = kept[s - 1];
        }
        m[slot] = d;
        kept[slot] = &t;
        ++count;
      }
    // count counts insertions and can exceed 3. With no usable neighbour k is 0, both means are
    // black, the confidence stays 1e-8 and alpha comes out 0.
    const int k = std::min(count, 3);
    cv::Vec3f sumF(0, 0, 0), sumB(0, 0, 0);
    float sigmaF = 0.f, sigmaB = 0.f;
    for (int s = 0; s < k; ++s) {
      sumF += cv::Vec3f(kept[s]->foreground);
      sumB += cv::Vec3f(kept[s]->background);
      sigmaF += kept[s]->foregroundVariance;
      sigmaB += kept[s]->backgroundVariance;
    }
    const float scale = float(1.0 / (k + 1e-10));
    const cv::Vec3d meanF(sumF * scale), meanB(sumB * scale);
    sigmaF *= scale;
    sigmaB *= scale;

    // When the pixel's colour lies within the mean variance of the kept samples, it stands for the
    // sample itself.
    const cv::Vec3d fg = float(squaredNorm(cp - meanF)) < sigmaF ? cp : meanF;
    const cv::Vec3d bg = float(squaredNorm(cp - meanB)) < sigmaB ? cp : meanB;
    float confidence = 1e-8f;
    if (k > 0 && fg != bg && meanF != meanB)
      confidence = expf(-10.f * distortion(cp, meanF, meanB, squaredNorm(meanF - meanB)));
    const float alpha =
        fmaxf(fminf(float(dot(cp - bg, fg - bg) / (squaredNorm(fg - bg) + 1e-7)), 1.f), 0.f);
    m_ftuples[std::size_t(sampleIndex(p.x, p.y))] = {fg, bg, alpha, confidence};
  }
  // The tuples are freed; only the refined records are needed from here on.
  m_tuples = {};
}

// Within the radius, each neighbour is weighted by a Gaussian of its distance times its
// confidence. In the colour sums, every neighbour but the centre is also weighted by its alpha
// difference from the centre. Foregrounds are further weighted by alpha and backgrounds by 1 −
// alpha. Known pixels add weight 1 to the alpha average.
void SharedMatting::localSmoothing() {
  constexpr float kRadius = 5.641896f;
  constexpr float kTwoSigmaSquared = 3.5367765f;
  const bool refined = m_ftuples.size() == m_unknownPixels.size();
  for (const cv::Point& p : m_unknownPixels) {
    if (stopped() || !refined) break;
    const Ftuple self = ftupleAt(p.x, p.y);
    const cv::Vec3d cp = color(p.x, p.y);
    const int r1 = std::max(int(float(p.x) - kRadius), 0), r2 = std::min(int(float(p.x) + kRadius), m_nHeight - 1);
    const int c1 = std::max(int(float(p.y) - kRadius), 0), c2 = std::min(int(float(p.y) + kRadius), m_nWidth - 1);
    cv::Vec3d sumF(0, 0, 0), sumB(0, 0, 0);
    float weightF = 0.f, weightB = 0.f, spread = 0.f, weightSpread = 0.f, alphaSum = 0.f, weightAlpha = 0.f;
    for (int r = r1; r <= r2; ++r)
      for (int c = c1; c <= c2; ++c) {
        const float d = sqrtf(float((p.x - r) * (p.x - r) + (p.y - c) * (p.y - c)));
        if (d > kRadius) continue;
        const Ftuple q = ftupleAt(r, c);
        const float g = expf((d * d) / -kTwoSigmaSquared);
        const float wc = (r == p.x && c == p.y) ? g * q.confidence : g * q.confidence * std::fabs(q.alpha - self.alpha);
        sumF += double(wc * q.alpha) * q.foreground;
        weightF += wc * q.alpha;
        sumB += double(wc * (1.f - q.alpha)) * q.background;
        weightB += wc * (1.f - q.alpha);
        const float wfb = q.confidence * q.alpha * (1.f - q.alpha);
        spread += wfb * sqrtf(float(squaredNorm(q.foreground - q.background)));
        weightSpread += wfb;
        const float wa = g * q.confidence + (isKnown(trimapValue(r, c)) ? 1.f : 0.f);
        alphaSum += wa * q.alpha;
        weightAlpha += wa;
      }
    cv::Vec3d fp, bp;
    for (int ch = 0; ch < 3; ++ch) {
      fp[ch] = std::clamp(sumF[ch] / (double(weightF) + 1e-200), 0.0, 255.0);
      bp[ch] = std::clamp(sumB[ch] / (double(weightB) + 1e-200), 0.0, 255.0);
    }
    const double dfb = double(spread) / (double(weightSpread) + 1e-200);
    Ftuple& stored = m_ftuples[std::size_t(sampleIndex(p.x, p.y))];
    stored.foreground = fp;
    stored.background = bp;

    // Equal smoothed colours leave no line to measure against: the alpha is the smoothed one.
    float fHat = 0.f;
    if (fp != bp) {
      fHat = std::min(1.f, sqrtf(float(squaredNorm(fp - bp))) / float(dfb)) *
             expf(-10.f * distortion(cp, fp, bp, squaredNorm(fp - bp)));
    }
    const float alphaTilde = std::clamp(float(double(alphaSum) / (double(weightAlpha) + 1e-200)), 0.f, 1.f);
    const float alphaHat = float(dot(cp - bp, fp - bp) / (squaredNorm(fp - bp) + 1e-7));
    float value = ((1.f - fHat) * alphaTilde + fHat * alphaHat) * 255.f;
    // A result that is not a number falls back to the smoothed alpha alone.
    if (std::isnan(value)) value = alphaTilde * 255.f;
    alphaAt(p.x, p.y) = int(std::clamp(value, 0.f, 255.f));
  }
  // Runs before the records are freed, because it reads them.
  storeForeground();
  m_ftuples = {};
  m_unknownPixels.clear();
  std::printf("local: size = %d,...\n", int(m_unknownPixels.size()));
  std::fflush(stdout);
  m_unknownPixels = {};
}

// Known pixels keep their own colour; unknown pixels take their smoothed foreground, truncated to
// bytes. A pixel without a record gets black.
void SharedMatting::storeForeground() {
  for (int r = 0; r < m_nHeight; ++r) {
    if (stopped()) return;
    cv::Vec3b* row = m_foreground.ptr<cv::Vec3b>(r);
    for (int c = 0; c < m_nWidth; ++c) {
      const cv::Vec3d f = ftupleAt(r, c).foreground;
      row[c] = cv::Vec3b(uchar(int(f[0])), uchar(int(f[1])), uchar(int(f[2])));
    }
  }
}

// A working-size object uses a 3 × 3 blur. A full-size one scales the kernel with the area, forced
// odd: 640 × 480 gives ceil(2 × 2) = 4, reduced to 3; 1920 × 1080 gives ceil(10.39) = 11; and 320
// × 240 gives 1, so no blur.
void SharedMatting::smoothMatte() {
  for (int r = 0; r < m_nHeight; ++r) {
    unsigned char* row = m_matte.ptr<unsigned char>(r);
    for (int c = 0; c < m_nWidth; ++c) row[c] = uchar(alphaAt(r, c));
  }
  int k = 3;
  if (m_sourceImage.empty()) {
    k = int(ceilf(2.f * sqrtf(float(m_nWidth * m_nHeight) / 76800.f)));
    if (k % 2 == 0) --k;
  }
  if (k > 1) cv::GaussianBlur(m_matte, m_matte, cv::Size(k, k), 0, 0, cv::BORDER_REPLICATE);
}

// Alpha 5 or less gives a fully transparent zero pixel. Alpha 250 or more gives an opaque pixel
// with the host's colours, or the photo's. In between, the smoothed foreground is premultiplied: a
// channel of 200 at alpha 128 gives 25600 / 255 = 100. A stop leaves the result partly written and
// skips the callback.
void SharedMatting::composeResult() {
  const bool workingSize = !m_sourceImage.empty();
  const cv::Mat& photo = workingSize ? m_sourceImage : m_image;
  const int width = photo.cols, height = photo.rows;
  m_result.release();
  m_result.create(height, width, CV_8UC4);
  // Assigning a cv::Mat shares its pixels, so a full-size object composes straight from the matte
  // and the foreground.
  cv::Mat matte = m_matte, foreground = m_foreground;
  if (workingSize) {
    resizeImage(m_matte, width, height, matte, 1);
    resizeImage(m_foreground, width, height, foreground, 1);
  }
  // Opaque pixels take the host's colours; without a host copy of this size, the photo's.
  const bool host = m_hostWidth == width && m_hostHeight == height && !m_hostPixels.empty();
  const int photoChannels = photo.channels();
  for (int r = 0; r < height; ++r) {
    const unsigned char* alpha = matte.ptr<unsigned char>(r);
    const cv::Vec3b* fg = foreground.ptr<cv::Vec3b>(r);
    const unsigned char* opaque = host ? m_hostPixels.data() + std::size_t(r) * std::size_t(width) * 4
                                       : photo.ptr<unsigned char>(r);
    const int opaqueStep = host ? 4 : photoChannels;
    cv::Vec4b* out = m_result.ptr<cv::Vec4b>(r);
    for (int c = 0; c < width; ++c) {
      if (stopped()) return;
      const int m = alpha[c];
      if (m <= 5) {
        out[c] = cv::Vec4b(0, 0, 0, 0);
      } else if (m < 250) {
        out[c] = cv::Vec4b(uchar(fg[c][0] * m / 255), uchar(fg[c][1] * m / 255), uchar(fg[c][2] * m / 255), uchar(m));
      } else {
        const unsigned char* o = opaque + c * opaqueStep;
        out[c] = cv::Vec4b(o[0], o[1], o[2], 255);
      }
    }
  }
  if (!stopped() && m_pfnShowMatte) m_pfnShowMatte(m_result);
}
