// Writes the hostile pictures of the tests into a folder, so they can be handed to the real
// program, and measures what decoding a file in-process costs: each in a child process of its
// own, under a memory limit and a wall-time limit, one at a time.
//   hostile_pictures write DIR
//   hostile_pictures decode [--memory-gib N] [--timeout-s N] FILE...
// decode prints a Markdown table: outcome, wall time, CPU time and peak resident memory of the
// child, with the load average when it started.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "HostilePictures.h"
#include "ImageDecoder.h"

namespace {

namespace fs = std::filesystem;

// Creates the folder and any missing parents, then writes each fixture's bytes under its file
// name. The stream is a temporary, so the file is closed before its line is printed. The function
// returns 0 whatever happens to the writes.
int writeAll(const fs::path& folder) {
  fs::create_directories(folder);
  for (const auto& picture : fixtures::hostilePictures()) {
    const fixtures::FileBytes bytes = picture.bytes();
    std::ofstream(folder / picture.fileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::printf("%s\t%zu bytes\t%u x %u\n", (folder / picture.fileName).c_str(), bytes.size(), picture.width,
                picture.height);
  }
  return 0;
}

// The child's exit codes.
constexpr int kDecoded = 0, kRefused = 1;

// Gives "?" for any value outside the listed reasons.
const char* refusalName(imageio::Refusal::Reason reason) {
  using R = imageio::Refusal::Reason;
  switch (reason) {
    case R::None: return "none";
    case R::Undecodable: return "undecodable";
    case R::SystemError: return "system error";
    case R::NotAFile: return "not a file";
    case R::TooManyPixels: return "too many pixels";
    case R::SideTooLong: return "side too long";
    case R::TooManyBytes: return "too many bytes";
  }
  return "?";
}

// Runs only in the forked child. RLIMIT_AS caps the address space, so an oversized allocation
// fails inside the decoder instead of taking the machine's memory, and a core limit of 0 keeps a
// crash from writing a dump.
[[noreturn]] void decodeInChild(const std::string& path, rlim_t memoryBytes) {
  const rlimit memory{memoryBytes, memoryBytes}, noCore{0, 0};
  setrlimit(RLIMIT_AS, &memory);
  setrlimit(RLIMIT_CORE, &noCore);
  imageio::Image image;
  imageio::Refusal why;
  const bool decoded = imageio::readImage(path, image, &why);
  std::fprintf(stderr, "%s: %s %d x %d\n", path.c_str(), decoded ? "decoded" : refusalName(why.reason),
               image.width, image.height);
  // _exit skips exit handlers and stdio flushing in the forked copy. The exit code is the only
  // result the parent reads.
  _exit(decoded ? kDecoded : kRefused);
}

// The time limit is checked first because a child stopped by SIGKILL would otherwise read as
// "killed by signal 9". The signal is checked before the exit status because WEXITSTATUS means
// nothing for a signalled child.
std::string outcomeOf(int status, bool timedOut) {
  if (timedOut) return "stopped at the time limit";
  if (WIFSIGNALED(status)) return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
  if (WEXITSTATUS(status) == kDecoded) return "decoded";
  if (WEXITSTATUS(status) == kRefused) return "refused";
  return "exit " + std::to_string(WEXITSTATUS(status));
}

// The load average is read before the fork. The child is polled every 20 ms without blocking, and
// wait4 fills the usage only when it reaps the child. On timeout, SIGKILL is followed by a
// blocking wait4, so the child is still reaped and its usage is still reported.
void measure(const std::string& path, rlim_t memoryBytes, std::chrono::seconds timeout) {
  double load[3] = {};
  getloadavg(load, 3);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) decodeInChild(path, memoryBytes);
  int status = 0;
  rusage usage{};
  bool timedOut = false;
  while (wait4(child, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() - start > timeout) {
      kill(child, SIGKILL);
      wait4(child, &status, 0, &usage);
      timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Converts a timeval to seconds, for example 2 s and 500000 µs give 2.5.
  const auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  // ru_maxrss is in kilobytes on Linux, so 524288 prints as 512 MB.
  std::printf("| %s | %ju | %s | %.1f | %.1f | %.0f | %.2f |\n", fs::path(path).filename().c_str(),
              std::uintmax_t(fs::file_size(path)), outcomeOf(status, timedOut).c_str(), wall, cpu,
              double(usage.ru_maxrss) / 1024.0, load[0]);
  // Stdout is flushed so the row appears before the next fork, and the child inherits an empty
  // buffer.
  std::fflush(stdout);
}

int decodeAll(int argc, char** argv) {
  // A flag left without a value at the end is taken as a file name, and flags may sit among the
  // files.
  double memoryGiB = 12, timeoutSeconds = 150;
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--memory-gib" && i + 1 < argc) memoryGiB = std::atof(argv[++i]);
    else if (arg == "--timeout-s" && i + 1 < argc) timeoutSeconds = std::atof(argv[++i]);
    else files.push_back(arg);
  }
  std::printf("memory limit (RLIMIT_AS) %.0f GiB, time limit %.0f s, one file at a time\n\n", memoryGiB,
              timeoutSeconds);
  std::printf("| file | bytes | outcome | wall s | CPU s | peak RSS MB | load (1 min) |\n|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);
  // GiB becomes bytes by times 2^30, so 12 gives 12884901888. The timeout is cut to whole seconds,
  // so 2.9 gives 2.
  for (const auto& file : files)
    measure(file, rlim_t(memoryGiB * double(1ull << 30)),
            std::chrono::seconds(static_cast<long long>(timeoutSeconds)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "write" && argc == 3) return writeAll(argv[2]);
  if (command == "decode" && argc > 2) return decodeAll(argc, argv);
  std::fprintf(stderr, "usage: %s write DIR\n       %s decode [--memory-gib N] [--timeout-s N] FILE...\n", argv[0],
               argv[0]);
  // Exit code 2 marks a usage error, apart from the 0 that both commands return.
  return 2;
}
