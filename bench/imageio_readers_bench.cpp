// What the decoder's own readings of a picture cost on a large one, each against the path it
// replaced or sits beside, subject and peer timed alternately in one loop (the order swapped each
// round). The reported time is the subject's; counters give both medians, their ratio and the
// one-minute load average at the end.
//   BM_RunLengthBmp: a 6000 x 4000 RLE8 BMP of runs and absolute stretches, every row ended by
//                    its end of line (so both read the same pixels), through our reader against
//                    the codecs' own decode, which read such files before.
//   BM_JpegEndWalk:  the walk over a 6000 x 4000 JPEG that counts its scans and finds its end
//                    (one pass, as before the end was looked for), against the JPEG's decode.
//   BM_JpegWithoutItsEnd: the decode of that JPEG, baseline (0) or progressive (1), without its
//                    end marker (libjpeg's reading of its last scan, then the codecs' decode of a
//                    copy with the marker put back), against the decode of the whole file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "Decoders.h"
#include "PeerProgram.h"
#include "ShortForm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

const int kWidth = bench::inFull(6000, 600), kHeight = bench::inFull(4000, 400);

double secondsOf(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Subject and peer alternately; the benchmark's time is the subject's.
void interleaved(benchmark::State& state, const std::function<void()>& subject, const std::function<void()>& peer) {
  std::vector<double> subjectTimes, peerTimes;
  for (auto _ : state) {
    double s = 0, p = 0;
    if (subjectTimes.size() % 2 == 0) {
      s = secondsOf(subject);
      p = secondsOf(peer);
    } else {
      p = secondsOf(peer);
      s = secondsOf(subject);
    }
    subjectTimes.push_back(s);
    peerTimes.push_back(p);
    state.SetIterationTime(s);
  }
  const double s = bench::median(subjectTimes), p = bench::median(peerTimes);
  state.counters["median_ms"] = s * 1e3;
  state.counters["peer_median_ms"] = p * 1e3;
  state.counters["ratio"] = p > 0 ? s / p : 0;
  state.counters["load1"] = bench::loadAverage();
}

void putLe(Bytes& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// Indexes as a converter of a photo leaves them: flat stretches (sky, walls) in runs, textured
// ones in absolute stretches.
std::uint8_t indexAt(int x, int y) {
  if ((x / 300 + y / 200) % 3 == 0) return std::uint8_t(y / 16);
  return std::uint8_t((x * 7 + y * 13 + ((x * y) >> 5)) & 0xFF);
}

// Each row: runs of 3 or more equal indexes, absolute stretches of the others (3 to 255), a
// shorter leftover as runs of one; then an end of line.
Bytes runLengthBmp(int width, int height) {
  Bytes runs;
  for (int y = 0; y < height; ++y) {
    int x = 0;
    while (x < width) {
      int same = 1;
      while (x + same < width && same < 255 && indexAt(x + same, y) == indexAt(x, y)) ++same;
      if (same >= 3) {
        runs.insert(runs.end(), {std::uint8_t(same), indexAt(x, y)});
        x += same;
        continue;
      }
      int count = 0;
      while (x + count < width && count < 255 &&
             !(x + count + 2 < width && indexAt(x + count, y) == indexAt(x + count + 1, y) &&
               indexAt(x + count, y) == indexAt(x + count + 2, y)))
        ++count;
      if (count < 3) {
        for (int i = 0; i < count; ++i) runs.insert(runs.end(), {1, indexAt(x + i, y)});
      } else {
        runs.insert(runs.end(), {0, std::uint8_t(count)});
        for (int i = 0; i < count; ++i) runs.push_back(indexAt(x + i, y));
        if (count % 2) runs.push_back(0);
      }
      x += count;
    }
    runs.insert(runs.end(), {0, 0});
  }
  runs.insert(runs.end(), {0, 1});
  const std::uint32_t offset = 14 + 40 + 256 * 4;
  Bytes b = {'B', 'M'};
  putLe(b, offset + std::uint32_t(runs.size()), 4);
  putLe(b, 0, 4);
  putLe(b, offset, 4);
  putLe(b, 40, 4);
  putLe(b, std::uint32_t(width), 4);
  putLe(b, std::uint32_t(height), 4);
  putLe(b, 1, 2);
  putLe(b, 8, 2);
  putLe(b, 1, 4);  // RLE8
  putLe(b, std::uint32_t(runs.size()), 4);
  putLe(b, 2835, 4);
  putLe(b, 2835, 4);
  putLe(b, 256, 4);
  putLe(b, 0, 4);
  for (int i = 0; i < 256; ++i) b.insert(b.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 3), 0});
  b.insert(b.end(), runs.begin(), runs.end());
  return b;
}

void BM_RunLengthBmp(benchmark::State& state) {
  const Bytes bmp = runLengthBmp(kWidth, kHeight);
  cv::Mat ours, theirs;
  imageio::detail::decodeWithCodecs(bmp, ours);
  theirs = cv::imdecode(bmp, cv::IMREAD_UNCHANGED);
  if (ours.empty() || theirs.empty() || cv::norm(ours, theirs, cv::NORM_INF) != 0) {
    state.SkipWithError("the two reads differ");
    return;
  }
  interleaved(
      state,
      [&] {
        cv::Mat decoded;
        imageio::detail::decodeWithCodecs(bmp, decoded);
        benchmark::DoNotOptimize(decoded.data);
      },
      [&] {
        cv::Mat decoded = cv::imdecode(bmp, cv::IMREAD_UNCHANGED);
        benchmark::DoNotOptimize(decoded.data);
      });
  state.counters["file_MB"] = double(bmp.size()) / 1e6;
}
BENCHMARK(BM_RunLengthBmp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::inFull(21, 1));

// A photo-like picture: smooth gradients under noise, so the JPEG is of a usual size.
Bytes photoJpeg(int width, int height, bool progressive = false) {
  cv::Mat bgr(height, width, CV_8UC3);
  cv::RNG(3).fill(bgr, cv::RNG::NORMAL, 0, 12);
  for (int y = 0; y < height; ++y) {
    auto* row = bgr.ptr<cv::Vec3b>(y);
    for (int x = 0; x < width; ++x)
      row[x] += cv::Vec3b(std::uint8_t(x * 255 / width), std::uint8_t(y * 255 / height), 128);
  }
  Bytes bytes;
  cv::imencode(".jpg", bgr, bytes, {cv::IMWRITE_JPEG_QUALITY, 90, cv::IMWRITE_JPEG_PROGRESSIVE, progressive ? 1 : 0});
  return bytes;
}

void BM_JpegEndWalk(benchmark::State& state) {
  const Bytes jpeg = photoJpeg(kWidth, kHeight);
  if (!imageio::detail::scanRefusalOf(jpeg).empty()) {
    state.SkipWithError("the whole JPEG was refused");
    return;
  }
  interleaved(
      state, [&] { benchmark::DoNotOptimize(imageio::detail::scanRefusalOf(jpeg)); },
      [&] {
        cv::Mat decoded = cv::imdecode(jpeg, cv::IMREAD_COLOR);
        benchmark::DoNotOptimize(decoded.data);
      });
  state.counters["file_MB"] = double(jpeg.size()) / 1e6;
}
BENCHMARK(BM_JpegEndWalk)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::inFull(21, 1));

void BM_JpegWithoutItsEnd(benchmark::State& state) {
  const Bytes whole = photoJpeg(kWidth, kHeight, state.range(0) != 0);
  const Bytes withoutItsEnd(whole.begin(), whole.end() - 2);
  cv::Mat decoded;
  if (!imageio::detail::decodeWithCodecs(withoutItsEnd, decoded)) {
    state.SkipWithError("the JPEG without its end marker was refused");
    return;
  }
  interleaved(
      state, [&] { imageio::detail::decodeWithCodecs(withoutItsEnd, decoded); },
      [&] { imageio::detail::decodeWithCodecs(whole, decoded); });
  state.counters["file_MB"] = double(whole.size()) / 1e6;
}
BENCHMARK(BM_JpegWithoutItsEnd)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(bench::inFull(11, 1));

}  // namespace
