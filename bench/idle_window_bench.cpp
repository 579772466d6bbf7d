// What a window left alone costs, and how soon an input shows: the real program with the focus
// plug-in on the display (`make bench` starts a virtual one when there is none), each round a
// fresh child process of this program, the tutorial closed by its setting.
// - Idle: with the benchmark photo imported, and without a photo, the whole process's CPU time
//   (every thread, the GL rasteriser's included) per second of wall time over a span that starts
//   once the program is quiet (the import and the cut it starts done, the worker idle with nothing
//   queued or parked, no status text, no layer refresh running, and the painting view's loop
//   turning without asking for frames), in percent of one core; with the frames the painting view
//   drew and the compositions of the window (each draws the whole window through OpenGL again).
// - Waiting for a decode: the same while an import's decode is held at its start by the engine's
//   hook, the status line's spinner turning; against the idle program with its photo.
// - Input to frame, with the photo: from a scribble step, a zoom step, a pan step (right drag)
//   and the start of a canvas refresh (its loaders' cells arriving) to the first frame the
//   painting view swaps that shows it; the frame loop ticks every 1/30 s, so one tick and the
//   paint is the bound.
// Peer in the same run: the same program with a frame drawn at every tick, as a loop that does
// not know whether anything changed draws them (a scene action that never ends keeps each frame
// due). With --baseline=PATH another build of the program (say main's) is run too, alternating
// with this build's program, both looked at from /proc only (ProgramCpu.h): idle with and without
// a photo once quiet (for two seconds its threads other than the main one and the rasteriser's,
// and the processes it started, used under 2% of a core, and its main thread and the rasteriser's
// each under 10%; with the photo, after its import and cut were seen at work), and its own CPU
// while the decoder of a large JPEG 2000 photo works. Medians, with the load average.
//
//   idle_window_bench [benchmark flags] [--seconds=N] [--baseline=PATH]   (default span 10 s)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BuildsCompared.h"
#include "IdleWindowChild.h"
#include "PeerProgram.h"
#include "ShortForm.h"
#include "StartTamlivo.h"
#include "TempDir.h"

namespace {

constexpr int kWaitMs = 60000;
int g_seconds = 10;
std::string g_photo;

using bench::IdleMode;

// The benchmark photo: checks under a band of sky, a striped disc in the middle; 1600 x 1200, a
// quarter of that in the short form.
void writePhoto(const std::string& path) {
  const double scale = bench::inFull(1.0, 0.25);
  QImage image(int(1600 * scale), int(1200 * scale), QImage::Format_RGB32);
  QPainter painter(&image);
  painter.scale(scale, scale);
  for (int y = 0; y < 1200; y += 8)
    for (int x = 0; x < 1600; x += 8)
      painter.fillRect(x, y, 8, 8, (x + y) / 8 % 2 ? QColor(50, 90, 50) : QColor(150, 120, 70));
  painter.fillRect(0, 0, 1600, 300, QColor(236, 240, 250));
  for (int stripe = 0; stripe < 16; ++stripe) {
    painter.setBrush(stripe % 2 ? QColor(210, 50, 50) : QColor(60, 60, 190));
    painter.setPen(Qt::NoPen);
    painter.drawChord(QRect(500, 300, 600, 600), 16 * (180 - stripe * 360 / 32), 16 * 360 / 32);
  }
  painter.end();
  if (!image.save(QString::fromStdString(path))) std::abort();
}

struct ChildFigures {
  double cpu = -1, fps = -1, compositions = -1;
  std::map<std::string, std::vector<double>> latencyMs, latencyTicks;
};

ChildFigures runChildProcess(IdleMode mode, bool everyFrame) {
  static const char* const names[] = {"photo", "empty", "decode"};
  QProcess child;
  child.setProgram(QStringLiteral("/proc/self/exe"));
  child.setArguments({QStringLiteral("--child"), QString::fromLatin1(names[int(mode)]),
                      everyFrame ? QStringLiteral("every-frame") : QStringLiteral("due")});
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start();
  if (!child.waitForFinished(kWaitMs * 8 + g_seconds * 1000)) child.kill();
  ChildFigures figures;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> words = line.split(' ');
    if (words.size() == 2 && words[0] == "cpu") figures.cpu = words[1].toDouble();
    if (words.size() == 2 && words[0] == "fps") figures.fps = words[1].toDouble();
    if (words.size() == 2 && words[0] == "compositions") figures.compositions = words[1].toDouble();
    if (words.size() == 4 && words[0] == "latency" && words[2].toDouble() >= 0) {
      figures.latencyMs[words[1].toStdString()].push_back(words[2].toDouble());
      figures.latencyTicks[words[1].toStdString()].push_back(words[3].toDouble());
    }
  }
  return figures;
}

// The span is the iteration's time; the CPU share, the frame rate and the compositions are its
// counters.
void measure(benchmark::State& state, IdleMode mode, bool everyFrame) {
  for (auto _ : state) {
    const ChildFigures figures = runChildProcess(mode, everyFrame);
    if (figures.cpu < 0) {
      state.SkipWithError("the program did not settle");
      return;
    }
    state.SetIterationTime(g_seconds);
    state.counters["cpu_percent_of_a_core"] = figures.cpu;
    state.counters["frames_per_s"] = figures.fps;
    state.counters["compositions_per_s"] = figures.compositions;
    for (const auto& [kind, values] : figures.latencyMs) {
      state.counters[kind + "_to_frame_ms"] = bench::median(values);
      state.counters[kind + "_ticks"] = bench::median(figures.latencyTicks.at(kind));
    }
  }
}

void BM_IdleWithPhoto(benchmark::State& state) { measure(state, IdleMode::Photo, false); }
void BM_IdleWithPhotoPeerEveryFrame(benchmark::State& state) { measure(state, IdleMode::Photo, true); }
void BM_IdleWithoutPhoto(benchmark::State& state) { measure(state, IdleMode::Empty, false); }
void BM_IdleWithoutPhotoPeerEveryFrame(benchmark::State& state) { measure(state, IdleMode::Empty, true); }
// Its peer is BM_IdleWithPhoto: what the spinner and the waiting import add.
void BM_WaitingForDecode(benchmark::State& state) { measure(state, IdleMode::Decode, false); }
BENCHMARK(BM_IdleWithPhoto)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWithPhotoPeerEveryFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWithoutPhoto)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWithoutPhotoPeerEveryFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WaitingForDecode)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int optionValue(int& argc, char** argv, const char* name, std::string* value) {
  const std::size_t n = std::strlen(name);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') {
      *value = argv[i] + n + 1;
      std::copy(argv + i + 1, argv + argc, argv + i);
      --argc;
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
    const char* seconds = std::getenv("IDLE_BENCH_SECONDS");
    const char* photo = std::getenv("IDLE_BENCH_PHOTO");
    g_seconds = seconds ? std::max(1, std::atoi(seconds)) : 10;
    g_photo = photo ? photo : "";
    const IdleMode mode = std::strcmp(argv[2], "photo") == 0    ? IdleMode::Photo
                          : std::strcmp(argv[2], "decode") == 0 ? IdleMode::Decode
                                                                : IdleMode::Empty;
    return bench::runIdleChild(argc, argv, mode, std::strcmp(argv[3], "every-frame") == 0, g_photo, g_seconds);
  }
  // Settings, Documents, Caches and the runtime folder of a throwaway home, inherited by the
  // children and the builds compared; the photos in it.
  static test::TempDir home;
  g_photo = (home.path() / "idle-photo.png").string();
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
    setenv(var, home.path().c_str(), 1);
  }
  std::string seconds, baseline;
  if (optionValue(argc, argv, "--seconds", &seconds)) g_seconds = std::max(1, std::atoi(seconds.c_str()));
  optionValue(argc, argv, "--baseline", &baseline);
  setenv("IDLE_BENCH_SECONDS", std::to_string(g_seconds).c_str(), 1);
  setenv("IDLE_BENCH_PHOTO", g_photo.c_str(), 1);

  QCoreApplication app(argc, argv);
  setTamlivoIdentity();
  QSettings().setValue("hideHelpWindow", true);
  QSettings().sync();
  writePhoto(g_photo);
  benchmark::AddCustomContext("load average at start", std::to_string(bench::loadAverage()));

  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true", repetitions = "--benchmark_repetitions=3";
  args.insert(args.begin() + 1, {interleave.data(), repetitions.data()});
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!baseline.empty()) bench::compareBuilds(TAMLIVO_EXECUTABLE, baseline, g_photo, home.path().string(), 3, g_seconds);
  std::printf("load average at end %.2f\n", bench::loadAverage());
  return 0;
}
