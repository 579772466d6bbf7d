// How long a later start takes to hand its file to the running program, from its start to its
// end: with the running program idle, and while it imports a large photo (sent to it just
// before). The files handed over do not exist, so only the hand-over is timed.
// Peer in the same run: the same program with an option first on its command line ("-style
// fusion"), with which it builds its window system (QApplication) before it hands over, as every
// later start did before the hand-over moved ahead of it. With --baseline=PATH another build of
// the program (say main's) runs too, against a running program of its own. Arms alternate within
// each round; medians, with the load average beside each phase. It opens windows: `make bench`
// runs it on a virtual display when there is none.
//
//   second_start_bench [--rounds=N] [--baseline=PATH]   (default 9 rounds)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <thread>
#include <vector>

#include "PeerProgram.h"
#include "TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using bench::median;

constexpr auto kSettle = std::chrono::seconds(8);

// A running program of one build, in a home of its own, and how a later start of it is run.
struct Arm {
  const char* name = "";
  std::string program;
  std::vector<std::string> options;  // before the file
  fs::path home;
  bool holds = true;  // starts the running program; else uses the one of the arm before
  std::vector<std::string> environment;
  std::vector<double> idle, importing;
  int failed = 0;
};

// A home whose settings keep the tutorial closed.
std::vector<std::string> homeEnvironment(const fs::path& home) {
  fs::create_directories(home);
  fs::create_directories(home / "config/Tamlivo");
  std::ofstream(home / "config/Tamlivo/Tamlivo.conf") << "[General]\nhideHelpWindow=true\n";
  fs::create_directories(home / "runtime");
  fs::permissions(home / "runtime", fs::perms::owner_all);
  const char* display = std::getenv("DISPLAY");
  return {"HOME=" + home.string(),
          "XDG_CONFIG_HOME=" + (home / "config").string(),
          "XDG_CACHE_HOME=" + (home / "cache").string(),
          "XDG_DATA_HOME=" + (home / "data").string(),
          "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
          std::string("DISPLAY=") + (display ? display : "")};
}

// Starts the program in the background with the environment entries added; its pid, or -1.
pid_t spawnHolder(const std::string& program, const std::vector<std::string>& environment) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string name = program;
  char* argv[] = {name.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

bool waitForSocket(const fs::path& home) {
  const fs::path socket = home / "cache/Tamlivo/Tamlivo/tamlivo.socket";
  for (int i = 0; i < 600; ++i) {
    if (fs::exists(socket)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

Arm makeArm(const char* name, std::string program, std::vector<std::string> options, fs::path home, bool holds) {
  Arm arm;
  arm.name = name;
  arm.program = std::move(program);
  arm.options = std::move(options);
  arm.home = std::move(home);
  arm.holds = holds;
  arm.environment = homeEnvironment(arm.home);
  return arm;
}

// The load averages over 1, 5 and 15 minutes.
std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double handOver(const Arm& arm, const std::string& file) {
  std::vector<std::string> argv = {arm.program};
  argv.insert(argv.end(), arm.options.begin(), arm.options.end());
  argv.push_back(file);
  return bench::runTimed(argv, arm.environment);
}

void record(Arm& arm, std::vector<double>& into, double seconds) {
  if (seconds < 0) ++arm.failed;
  else into.push_back(seconds);
}

int optionValue(int argc, char** argv, const char* name, int fallback) {
  const std::size_t n = std::strlen(name);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') return std::atoi(argv[i] + n + 1);
  return fallback;
}

std::string optionText(int argc, char** argv, const char* name) {
  const std::size_t n = std::strlen(name);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') return argv[i] + n + 1;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "second_start_bench needs a display (make bench starts a virtual one)\n");
    return 1;
  }
  const int rounds = optionValue(argc, argv, "--rounds", 9);
  const std::string baseline = optionText(argc, argv, "--baseline");
  test::TempDir work;

  // 24 megapixels of noise: a photo whose import keeps the running program and its decoder busy.
  const std::string photo = (work / "large.jpg").string();
  cv::Mat noise(4000, 6000, CV_8UC3);
  cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(255));
  if (!cv::imwrite(photo, noise)) return 1;
  const std::string missing = (work / "not-there.png").string();

  std::vector<Arm> arms = {makeArm("hands over first", TAMLIVO_EXECUTABLE, {}, work / "this", true),
                           makeArm("window system first", TAMLIVO_EXECUTABLE, {"-style", "fusion"}, work / "this",
                                   false)};
  if (!baseline.empty()) arms.push_back(makeArm("baseline", baseline, {}, work / "baseline", true));

  std::vector<pid_t> holders;
  for (const Arm& arm : arms) {
    if (!arm.holds) continue;
    holders.push_back(spawnHolder(arm.program, arm.environment));
    if (holders.back() < 0 || !waitForSocket(arm.home)) {
      std::fprintf(stderr, "%s: the running program did not start\n", arm.program.c_str());
      for (pid_t pid : holders) kill(pid, SIGTERM);
      return 1;
    }
  }
  std::this_thread::sleep_for(kSettle);

  std::string idleLoad = "idle: load average " + loadAverage() + " at start, ";
  for (int round = 0; round < rounds; ++round)
    for (std::size_t i = 0; i < arms.size(); ++i) {
      Arm& arm = arms[(i + round) % arms.size()];
      record(arm, arm.idle, handOver(arm, missing));
    }
  idleLoad += loadAverage() + " at end";

  std::string importLoad = "importing: load average " + loadAverage() + " at start, ";
  for (int round = 0; round < rounds; ++round)
    for (std::size_t i = 0; i < arms.size(); ++i) {
      Arm& arm = arms[(i + round) % arms.size()];
      // Sent by this build, which hands over at once; the import then runs as the start is timed.
      handOver(arm.program == TAMLIVO_EXECUTABLE ? arms[0] : arm, photo);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      record(arm, arm.importing, handOver(arm, missing));
    }
  importLoad += loadAverage() + " at end";

  for (pid_t pid : holders) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }

  std::printf("a later start handing a file over, start to end (median of %d, seconds)\n", rounds);
  std::printf("%-22s %10s %12s %8s\n", "", "idle", "importing", "failed");
  for (const Arm& arm : arms)
    std::printf("%-22s %10.3f %12.3f %8d\n", arm.name, median(arm.idle), median(arm.importing), arm.failed);
  std::printf("%s\n%s\n", idleLoad.c_str(), importLoad.c_str());
  return 0;
}
