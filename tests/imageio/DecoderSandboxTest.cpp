// The decoder's confinement, put in place in a forked child as the decoder puts it, with the
// kernel's path confinement and without: what decoding needs works, and the ways out of the
// process a hostile file would look for fail.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DecoderSandbox.h"
#include "TempDir.h"

namespace {

using imageio::detail::Confinement;

// Runs check in a child once confined; its exit status: 0 when check held, 2 when it was not
// confined as asked.
int underFilter(bool landlock, const std::function<bool()>& check) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const Confinement expected = landlock ? Confinement::Whole : Confinement::WithoutPaths;
    if (imageio::detail::confineDecoder(landlock) != expected) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = -1;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The decoder is built without sanitizers: a sanitizer's runtime in this process needs calls the
// filter refuses, handles the faults itself and reserves address space past any data limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_A_SANITIZER() GTEST_SKIP() << "the decoder runs unsanitized"
#else
#define SKIP_UNDER_A_SANITIZER() (void)0
#endif

// ThreadSanitizer starts a thread of its own in a forked child, and the confinement refuses to go
// on beside another thread (it would escape Landlock): no child of this process can be confined.
#if defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_THREAD_SANITIZER() GTEST_SKIP() << "the sanitizer's own thread runs in every child"
#else
#define SKIP_UNDER_THREAD_SANITIZER() (void)0
#endif

// By the filter, or by Landlock.
bool refused(int result) { return result == -1 && (errno == EPERM || errno == EACCES); }

// A thread made by a bare clone with more than a thread's own flags; one that is made exits at once.
bool threadRefusedWith(int more) {
  constexpr int kThread = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM;
  auto* stack = new std::uint8_t[64 << 10];  // left to the child's end: a thread made may still use it
  return refused(::clone([](void*) { return 0; }, stack + (64 << 10), kThread | more, nullptr));
}

struct Escape {
  const char* name;
  std::function<bool(const std::string& folder)> refusedUnderFilter;
};

TEST(DecoderSandbox, TheWaysOutOfTheProcessAreRefused) {
  SKIP_UNDER_THREAD_SANITIZER();
  test::TempDir dir;
  const std::string folder = dir.path().string();
  const std::string existing = folder + "/existing";
  ASSERT_EQ(::close(::open(existing.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  const Escape escapes[] = {
      {"CreateAFile", [](const std::string& f) { return refused(::open((f + "/new").c_str(), O_CREAT | O_WRONLY, 0600)); }},
      {"WriteAFile", [&](const std::string&) { return refused(::open(existing.c_str(), O_WRONLY)); }},
      {"ReadAFile", [&](const std::string&) { return refused(::open(existing.c_str(), O_RDONLY)); }},
      {"AnonymousFileOnDisk", [](const std::string& f) { return refused(::open(f.c_str(), O_TMPFILE | O_RDWR, 0600)); }},
      {"OpenASocket", [](const std::string&) { return refused(::socket(AF_INET, SOCK_STREAM, 0)); }},
      {"StartAProgram",
       [](const std::string&) {
         char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
         return refused(::execv("/bin/true", argv));
       }},
      {"StartAProcess",
       [](const std::string&) {
         const pid_t pid = ::fork();
         if (pid == 0) _exit(0);
         return refused(pid);
       }},
      {"SignalAnotherProcess", [](const std::string&) { return refused(::kill(::getppid(), 0)); }},
      // A vfork leaves its caller in a wait no stop reaches: a decoder could not be stopped.
      {"AThreadWithAThreadsFlagsAndMore",
       [](const std::string&) {
         return threadRefusedWith(CLONE_VFORK) && threadRefusedWith(CLONE_PARENT) &&
                threadRefusedWith(CLONE_PTRACE) && threadRefusedWith(CLONE_IO) && threadRefusedWith(CLONE_NEWNET);
       }},
      {"RaiseALimit",
       [](const std::string&) {
         const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
         return refused(::setrlimit(RLIMIT_DATA, &none));
       }},
  };
  for (const bool landlock : {true, false}) {
    for (const Escape& escape : escapes) {
      SCOPED_TRACE(std::string(escape.name) + (landlock ? " with Landlock" : " without"));
      EXPECT_EQ(underFilter(landlock, [&] { return escape.refusedUnderFilter(folder); }), 0);
    }
  }
}

// The formats read by path open the decoder's own copy, a memfd, through /proc/self/fd: that
// alone, and only for reading.
TEST(DecoderSandbox, ItsOwnMemfdReopensForReadingAlone) {
  SKIP_UNDER_THREAD_SANITIZER();
  const int own = memfd_create("picture", MFD_CLOEXEC);
  ASSERT_GE(own, 0);
  ASSERT_EQ(write(own, "bytes", 5), 5);
  const std::string path = "/proc/self/fd/" + std::to_string(own);
  EXPECT_EQ(underFilter(true,
                        [&] {
                          const int fd = ::open(path.c_str(), O_RDONLY);
                          char bytes[5] = {};
                          return fd >= 0 && ::read(fd, bytes, 5) == 5 && std::string(bytes, 5) == "bytes" &&
                                 refused(::open(path.c_str(), O_RDWR)) &&
                                 refused(::open(path.c_str(), O_RDONLY | O_TRUNC));
                        }),
            0);
  EXPECT_EQ(underFilter(false, [&] { return refused(::open(path.c_str(), O_RDONLY)); }), 0);
  close(own);
}

// Landlock holds the thread that enters it and those it starts after: another, already running,
// would be out of it.
TEST(DecoderSandbox, NoneWithAnotherThreadRunning) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    std::thread other([] { pause(); });
    other.detach();
    _exit(imageio::detail::confineDecoder(true) == Confinement::Failed ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DecoderSandbox, WhatDecodingNeedsWorks) {
  SKIP_UNDER_A_SANITIZER();
  for (const bool landlock : {true, false}) {
    SCOPED_TRACE(landlock ? "with Landlock" : "without");
    EXPECT_EQ(underFilter(landlock,
                          [] {
                            // Memory, threads of its own, time, its own descriptors, stat of them.
                            std::vector<char> large(64 << 20, 1);
                            int sum = 0;
                            std::thread worker([&] { sum = large[12345] + 1; });
                            worker.join();
                            struct timespec now {};
                            rlimit data {};
                            struct stat own {};
                            return sum == 2 && ::clock_gettime(CLOCK_MONOTONIC, &now) == 0 &&
                                   ::getrlimit(RLIMIT_DATA, &data) == 0 && ::write(STDERR_FILENO, "", 0) == 0 &&
                                   ::fstat(STDERR_FILENO, &own) == 0 && own.st_ino != 0 &&
                                   refused(::stat("/", &own));
                          }),
              0);
    // Signalling itself is refused too: an abort ends the process by a fault.
    EXPECT_GT(underFilter(landlock, []() -> bool { std::abort(); }), 128) << "a codec's abort ends it";
  }
}

TEST(DecoderSandbox, TheDataLimitHoldsTheHeapAndMappings) {
  SKIP_UNDER_A_SANITIZER();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (!imageio::detail::limitDecoder(std::uint64_t{256} << 20, 20, getppid(), 0)) _exit(2);
    void* small = std::malloc(std::size_t{64} << 20);
    void* large = std::malloc(std::size_t{512} << 20);
    _exit(small && !large ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
