// A freshly started program's first import: the photo decoded (fitted to 1472 pixels) by the
// decoder helper that the program starts as its window shows, against its peer, the same photo
// decoded in the program as before the helper existed. Each round is a fresh child process of
// each kind (decoder_start_probe), alternating; the import is timed from its start.
//
//   BM_FirstImport/<gap ms>   the import <gap> after the window showed: 1000 for a photo the user
//                             opens; 0 and 250 bound a photo named on the command line, whose
//                             import waits for the working document and the plug-in first
//
// Counters: helper_ms and inprocess_ms (medians), helper_over_inprocess, and the load average.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageEncoder.h"
#include "PeerProgram.h"
#include "ShortForm.h"
#include "TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A 4000 x 3000 camera-like JPEG.
std::string photo(const test::TempDir& dir) {
  const fs::path path = dir / "photo.jpg";
  if (fs::exists(path)) return path.string();
  const int width = 4000, height = 3000;
  imageio::Image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &image.rgba[(std::size_t(y) * width + x) * 4];
      p[0] = std::uint8_t(60 + 150 * x / width + (x * 7 + y * 13) % 11);
      p[1] = std::uint8_t(90 + 120 * y / height + (x * 5 + y * 3) % 9);
      p[2] = std::uint8_t(140 + (x ^ y) % 13);
      p[3] = 255;
    }
  std::vector<std::uint8_t> jpeg;
  imageio::encodeImage(image, "jpg", jpeg);
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(jpeg.data(), 1, jpeg.size(), f);
    std::fclose(f);
  }
  return path.string();
}

// The milliseconds a probe printed, or a negative number when it failed.
double probe(const std::string& mode, int gap, const std::string& photo) {
  const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "decoder_start_probe").string();
  const std::string gapText = std::to_string(gap);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(mode.c_str()),
                  const_cast<char*>(gapText.c_str()), const_cast<char*>(photo.c_str()), nullptr};
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string printed;
  char buffer[64];
  for (ssize_t n; failed == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, std::size_t(n));
  close(out[0]);
  int status = -1;
  if (failed != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::atof(printed.c_str());
}

void BM_FirstImport(benchmark::State& state) {
  static test::TempDir dir;
  const std::string path = photo(dir);
  const int gap = int(state.range(0));
  std::vector<double> helper, inProcess;
  for (auto _ : state) {
    for (int round = 0; round < bench::inFull(9); ++round) {
      const double a = probe("helper", gap, path), b = probe("inprocess", gap, path);
      if (a < 0 || b < 0) {
        state.SkipWithError("a probe failed");
        return;
      }
      helper.push_back(a);
      inProcess.push_back(b);
    }
    state.SetIterationTime(bench::median(helper) / 1000);
  }
  state.counters["helper_ms"] = bench::median(helper);
  state.counters["inprocess_ms"] = bench::median(inProcess);
  state.counters["helper_over_inprocess"] = bench::median(helper) / bench::median(inProcess);
  state.counters["load"] = bench::loadAverage();
}

}  // namespace

BENCHMARK(BM_FirstImport)->Arg(0)->Arg(250)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
