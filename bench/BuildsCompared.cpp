#include "BuildsCompared.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>
#include <vector>

#include "PeerProgram.h"
#include "ProgramCpu.h"
#include "ShortForm.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSample = std::chrono::milliseconds(250);
constexpr double kSampleS = 0.25;
constexpr auto kLimit = std::chrono::minutes(3);

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The program started with a photo (or none), its output discarded; -1 when it could not start.
pid_t startProgram(const std::string& program, const std::string& photo) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    if (!photo.empty()) {
      execl(program.c_str(), program.c_str(), photo.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  return pid;
}

void endProgram(pid_t pid) {
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Waits until the program is quiet: for two seconds its threads outside the window's (all but the
// main one and the rasteriser's) and the processes it started used under 2% of a core, and its
// main thread and the rasteriser's (which the GPU blur of a cut also keeps busy while the worker
// waits for it) each under 10%; with a photo, only once the others have been seen at work for
// 0.3 s in all (the import and the cut it starts). False when that does not come: a program that
// never falls quiet reads -1.
bool waitQuiet(ProgramCpu& cpu, bool photo) {
  const int window = int(2 / kSampleS);
  std::deque<ProgramCpu::Seconds> recent;
  double work = 0;
  const Clock::time_point start = Clock::now();
  while (Clock::now() - start < kLimit) {
    std::this_thread::sleep_for(kSample);
    recent.push_back(cpu.next());
    work += recent.back().other + recent.back().children;
    if (int(recent.size()) > window) recent.pop_front();
    double outside = 0, main = 0, rasteriser = 0;
    for (const ProgramCpu::Seconds& s : recent) {
      outside += s.other + s.children;
      main += s.main;
      rasteriser += s.rasteriser;
    }
    if (int(recent.size()) == window && outside < 0.02 * 2 && main < 0.10 * 2 && rasteriser < 0.10 * 2 &&
        (!photo || work > 0.3))
      return true;
  }
  return false;
}

// Percent of one core over `seconds` once the program is quiet; -1 when it did not start or
// settle.
double programIdle(const std::string& program, const std::string& photo, int seconds) {
  const pid_t pid = startProgram(program, photo);
  if (pid < 0) return -1;
  ProgramCpu cpu(pid);
  double used = -1;
  if (waitQuiet(cpu, !photo.empty())) {
    cpu.next();
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    used = cpu.next().own() / secondsSince(start) * 100;
  }
  endProgram(pid);
  return used;
}

// The program's own CPU, percent of one core, while the processes it started (its decoder) work
// on the photo: over the runs of at least a second in which they used CPU, so that a helper's
// start does not count; their length in *decodingS. -1 when none came.
double programWhileDecoding(const std::string& program, const std::string& photo, double* decodingS) {
  const pid_t pid = startProgram(program, photo);
  if (pid < 0) return -1;
  ProgramCpu cpu(pid);
  const int shortest = int(1 / kSampleS), after = int(2 / kSampleS);
  double own = 0, wall = 0, runOwn = 0;
  int run = 0, idle = 0;
  const Clock::time_point start = Clock::now();
  while (Clock::now() - start < kLimit && !(wall > 0 && idle >= after)) {
    std::this_thread::sleep_for(kSample);
    const ProgramCpu::Seconds used = cpu.next();
    if (used.children > 0) {
      ++run;
      runOwn += used.own();
      idle = 0;
      continue;
    }
    if (run >= shortest) {
      own += runOwn;
      wall += run * kSampleS;
    }
    run = 0;
    runOwn = 0;
    ++idle;
  }
  endProgram(pid);
  *decodingS = wall;
  return wall > 0 ? own / wall * 100 : -1;
}

// A JPEG 2000 photo whose decode takes seconds: noise over a gradient, kept whole (lossless).
std::string writeDecodePhoto(const std::string& folder) {
  const std::string path = folder + "/decode-photo.jp2";
  const int width = inFull(4000, 800), height = width * 3 / 4;
  cv::Mat noise(height, width, CV_8UC3), bgr;
  cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(128));
  cv::Mat gradient(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) gradient.row(y).setTo(cv::Scalar(y * 120 / height, 60, 90));
  cv::add(noise, gradient, bgr);
  return cv::imwrite(path, bgr, {cv::IMWRITE_JPEG2000_COMPRESSION_X1000, 1000}) ? path : std::string();
}

}  // namespace

void compareBuilds(const std::string& current, const std::string& baseline, const std::string& photo,
                   const std::string& folder, int rounds, int seconds) {
  const std::string decodePhoto = writeDecodePhoto(folder);
  // [build][0 idle without photo, 1 idle with photo, 2 while decoding]
  std::vector<double> figures[2][3], decoding[2];
  for (int round = 0; round < rounds; ++round)
    for (int kind = 2; kind >= 0; --kind)
      for (int build = 0; build < 2; ++build) {
        // Neither build always goes first.
        const int which = (build + round + kind) % 2;
        const std::string& program = which ? baseline : current;
        if (kind < 2) {
          figures[which][kind].push_back(programIdle(program, kind ? photo : std::string(), seconds));
        } else {
          double span = 0;
          figures[which][2].push_back(decodePhoto.empty() ? -1 : programWhileDecoding(program, decodePhoto, &span));
          decoding[which].push_back(span);
        }
      }
  std::printf("\nCPU of the builds, %% of one core, medians of %d rounds (load average %.2f; -1: did not settle)\n",
              rounds, loadAverage());
  const char* const names[] = {"idle without photo", "idle with photo", "while decoding"};
  const auto rows = [](const std::vector<double>& values) {
    std::string text;
    for (double v : values) text += (text.empty() ? "" : " ") + std::to_string(v).substr(0, 5);
    return text;
  };
  for (int kind = 0; kind < 3; ++kind)
    std::printf("  %-19s this build %7.2f   baseline %7.2f   (rounds: %s | %s)\n", names[kind], median(figures[0][kind]),
                median(figures[1][kind]), rows(figures[0][kind]).c_str(), rows(figures[1][kind]).c_str());
  std::printf("  decoding seen for    this build %6.1f s   baseline %6.1f s\n", median(decoding[0]), median(decoding[1]));
}

}  // namespace bench
