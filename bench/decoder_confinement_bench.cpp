// What the decoder's confinement costs, each case measured in forked children as the decoder runs:
// - Reserve/<format>: the address space a large picture's decode maps beyond what the data limit
//   counts and beyond shared memory (thread stacks' guards, read-only and reserved mappings), with
//   one malloc arena as the decoder has: what the address-space limit leaves room for beside the
//   data limit (DecoderSandbox.cpp's kReserved).
// - Arenas: the same large decodes with one malloc arena against the C library's default (one an
//   active thread), alternated round by round; medians.
// - Confine: a child that confines itself whole (thread check, Landlock, filter) against one that
//   installs the filter alone, alternated; medians.
// - TaskCap: a child that caps its tasks in a user namespace of its own, one that caps them where
//   none can be made (by the count of its user's tasks), and one that does nothing, alternated;
//   medians: what the cap costs a decoder's start.
// Each reports the load average as it ran: the machine is shared.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "DecoderSandbox.h"
#include "Decoders.h"
#include "InProcessDecoder.h"
#include "MemoryCopy.h"
#include "NoUserNamespaces.h"
#include "ShortForm.h"
#include "SystemCallFilter.h"
#include "TaskCap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

double loadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// A photo-like picture: gradients and noise.
cv::Mat photo(int width, int height, int type) {
  cv::Mat bgr(height, width, CV_8UC3);
  cv::randu(bgr, cv::Scalar::all(0), cv::Scalar::all(64));
  for (int y = 0; y < height; ++y) {
    auto* row = bgr.ptr<cv::Vec3b>(y);
    for (int x = 0; x < width; ++x) row[x] += cv::Vec3b(std::uint8_t(x * 190 / width), std::uint8_t(y * 190 / height), 90);
  }
  cv::Mat converted;
  if (CV_MAT_DEPTH(type) == CV_32F) bgr.convertTo(converted, CV_32F, 1.0 / 255);
  else converted = bgr;
  if (CV_MAT_CN(type) == 1) cv::extractChannel(converted, converted, 1);
  return converted;
}

struct Picture {
  const char* name;
  const char* extension;
  int type;
};
const Picture kPictures[] = {
    {"JPEG", ".jpg", CV_8UC3}, {"PNG", ".png", CV_8UC3},       {"TIFF", ".tiff", CV_8UC3},
    {"OpenEXR", ".exr", CV_32FC3}, {"Radiance", ".hdr", CV_32FC3}, {"PFM", ".pfm", CV_32FC3},
    {"SunRaster", ".sr", CV_8UC3},
};

// 6000 x 4000 of each (a tenth of each side in the short form), written once to a folder of the program's, removed at its end.
const int kWidth = bench::inFull(6000, 600), kHeight = bench::inFull(4000, 400);
class PictureFiles {
 public:
  PictureFiles() {
    setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 1);
    // No thread pool here: the children that decode start their own, as decoders do.
    cv::setNumThreads(0);
    char pattern[] = "/tmp/decoder_confinement_bench.XXXXXX";
    m_folder = mkdtemp(pattern);
    for (const Picture& picture : kPictures) {
      const std::string path = m_folder + "/picture" + picture.extension;
      cv::imwrite(path, photo(kWidth, kHeight, picture.type));
      m_paths[picture.name] = path;
    }
  }
  ~PictureFiles() { std::filesystem::remove_all(m_folder); }
  const std::string& at(const std::string& name) const { return m_paths.at(name); }

 private:
  std::string m_folder;
  std::map<std::string, std::string> m_paths;
};

const PictureFiles& files() {
  static const PictureFiles written;
  return written;
}

// Runs body in a forked child that writes its result to a pipe; the result, or -1.
double inChild(const std::function<double()>& body) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    const double result = body();
    (void)!write(ends[1], &result, sizeof result);
    _exit(0);
  }
  close(ends[1]);
  double result = -1;
  if (read(ends[0], &result, sizeof result) != ssize_t(sizeof result)) result = -1;
  close(ends[0]);
  waitpid(child, nullptr, 0);
  return result;
}

// Bytes of the private mappings the data limit does not count: not writable (reserved, read-only)
// or the main stack. Read from maps, open since before confinement.
double uncountedPrivateBytes(int maps) {
  std::string text;
  char chunk[65536];
  for (off_t at = 0;;) {
    const ssize_t n = pread(maps, chunk, sizeof chunk, at);
    if (n <= 0) break;
    text.append(chunk, std::size_t(n));
    at += n;
  }
  std::istringstream lines(text);
  double bytes = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string range, permissions;
    fields >> range >> permissions;
    const std::size_t dash = range.find('-');
    const std::uint64_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    const bool shared = permissions[3] == 's', writable = permissions[1] == 'w';
    if (!shared && (!writable || line.find("[stack]") != std::string::npos)) bytes += double(end - begin);
  }
  return bytes;
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// With the decoder's one malloc arena, or the C library's default.
void BM_Reserve(benchmark::State& state, const char* name, bool defaultArenas) {
  const std::string path = files().at(name);
  double reserved = 0;
  for (auto _ : state) {
    reserved = inChild([&] {
      // Opened first: a child of root runs as nobody once limited.
      const int source = open(path.c_str(), O_RDONLY);
      // The pixels' memory as the program hands it over, mapped before confinement as the decoder maps it.
      const std::size_t bytes = std::size_t(kWidth) * 4 * std::size_t(kHeight);
      const int memory = memfd_create("pixels", MFD_CLOEXEC);
      if (source < 0 || memory < 0 || ftruncate(memory, off_t(bytes)) != 0) return -1.0;
      if (!imageio::detail::limitDecoder(std::uint64_t{8} << 30, 60, getppid(), bytes)) return -1.0;
      if (defaultArenas) mallopt(M_ARENA_MAX, 0);
      void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
      const imageio::detail::MemoryCopy copy(source);
      close(source);
      const int maps = open("/proc/self/maps", O_RDONLY);
      const double before = uncountedPrivateBytes(maps);
      if (pixels == MAP_FAILED || imageio::detail::confineDecoder(true) != imageio::detail::Confinement::Whole) {
        return -1.0;
      }
      cv::setNumThreads(-1);
      cv::Mat decoded;
      if (!imageio::detail::decodeJudged(copy.bytes(), false, decoded)) return -1.0;
      // What the decoder does with it: the pixels written to the shared memory, and fitted.
      if (std::size_t(decoded.cols) * 4 * std::size_t(decoded.rows) != bytes) return -1.0;
      imageio::detail::writeRgba(decoded, static_cast<std::uint8_t*>(pixels), {});
      cv::Mat fitted;
      cv::resize(decoded, fitted, cv::Size(1472, 981), 0, 0, cv::INTER_AREA);
      return uncountedPrivateBytes(maps) - before;
    });
    if (reserved < 0) state.SkipWithError("not decoded");
  }
  state.counters["reserved_MiB"] = reserved / (1 << 20);
  state.counters["load"] = loadAverage();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Alternates the two, round by round; their medians in milliseconds.
void alternate(benchmark::State& state, const std::function<double()>& first, const std::function<double()>& second,
               const char* firstName, const char* secondName) {
  std::vector<double> firsts, seconds;
  for (auto _ : state) {
    firsts.push_back(inChild(first));
    seconds.push_back(inChild(second));
  }
  state.counters[std::string(firstName) + "_ms"] = median(firsts);
  state.counters[std::string(secondName) + "_ms"] = median(seconds);
  state.counters["load"] = loadAverage();
}

double millisecondsOf(const std::function<bool()>& work) {
  const auto start = Clock::now();
  if (!work()) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_Arenas(benchmark::State& state, const char* name) {
  const Bytes bytes = readFile(files().at(name));
  const auto decodeWith = [&](int arenas) {
    return [&bytes, arenas] {
      if (arenas > 0) mallopt(M_ARENA_MAX, arenas);
      cv::setNumThreads(-1);
      return millisecondsOf([&] {
        cv::Mat decoded;
        return imageio::detail::decodeJudged(bytes, false, decoded);
      });
    };
  };
  alternate(state, decodeWith(1), decodeWith(0), "one_arena", "default_arenas");
}

void BM_Confine(benchmark::State& state) {
  alternate(
      state,
      [] {
        return millisecondsOf([] { return imageio::detail::confineDecoder(true) == imageio::detail::Confinement::Whole; });
      },
      [] {
        return millisecondsOf(
            [] { return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && imageio::detail::installSystemCallFilter(true); });
      },
      "confined", "filter_alone");
}

double millisecondsToCapTasks() {
  return millisecondsOf([] { return imageio::detail::capTasks(imageio::detail::decoderTaskCap()); });
}

void BM_TaskCap(benchmark::State& state) {
  std::vector<double> own, counted, nothing;
  for (auto _ : state) {
    own.push_back(inChild(millisecondsToCapTasks));
    counted.push_back(inChild([] { return test::refuseUserNamespaces() ? millisecondsToCapTasks() : -1.0; }));
    nothing.push_back(inChild([] { return millisecondsOf([] { return true; }); }));
  }
  state.counters["own_namespace_ms"] = median(own);
  state.counters["tasks_counted_ms"] = median(counted);
  state.counters["nothing_ms"] = median(nothing);
  state.counters["load"] = loadAverage();
}

const bool g_registered = [] {
  imageio::detail::compileFilters();
  for (const Picture& picture : kPictures) {
    benchmark::RegisterBenchmark((std::string("Reserve/") + picture.name).c_str(), BM_Reserve, picture.name, false)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("Reserve/PNG/default_arenas", BM_Reserve, "PNG", true)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  for (const char* name : {"JPEG", "PNG", "OpenEXR"}) {
    benchmark::RegisterBenchmark((std::string("Arenas/") + name).c_str(), BM_Arenas, name)
        ->Iterations(bench::inFull(15, 1))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("Confine", BM_Confine)->Iterations(bench::inFull(200, 2))->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TaskCap", BM_TaskCap)->Iterations(bench::inFull(200, 2))->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
