// The decoder's system-call filter, installed in a forked child as the decoder installs it: what
// decoding needs works, and the ways out of the process a hostile file would look for fail.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DecoderSandbox.h"
#include "TempDir.h"

namespace {

// Runs check in a child under the filter; its exit status: 0 when check held.
int underFilter(bool readOnlyOpening, const std::function<bool()>& check) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (!imageio::detail::restrictSystemCalls(readOnlyOpening)) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = -1;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool refused(int result) { return result == -1 && errno == EPERM; }

struct Escape {
  const char* name;
  std::function<bool(const std::string& folder)> refusedUnderFilter;
};

TEST(DecoderSandbox, TheWaysOutOfTheProcessAreRefused) {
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
      {"RaiseALimit",
       [](const std::string&) {
         const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
         return refused(::setrlimit(RLIMIT_DATA, &none));
       }},
  };
  for (const Escape& escape : escapes) {
    SCOPED_TRACE(escape.name);
    EXPECT_EQ(underFilter(false, [&] { return escape.refusedUnderFilter(folder); }), 0);
  }
  // The formats decoded from a file open their copy for reading; no more than that.
  EXPECT_EQ(underFilter(true, [&] { return ::open(existing.c_str(), O_RDONLY) >= 0; }), 0);
  EXPECT_EQ(underFilter(true, [&] { return refused(::open(existing.c_str(), O_RDWR)); }), 0);
  EXPECT_EQ(underFilter(true, [&] { return refused(::open((folder + "/new").c_str(), O_CREAT | O_RDONLY, 0600)); }), 0);
}

// The decoder is built without sanitizers: a sanitizer's runtime in this process needs calls the
// filter refuses, handles the faults itself and reserves address space past any data limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_A_SANITIZER() GTEST_SKIP() << "the decoder runs unsanitized"
#else
#define SKIP_UNDER_A_SANITIZER() (void)0
#endif

TEST(DecoderSandbox, WhatDecodingNeedsWorks) {
  SKIP_UNDER_A_SANITIZER();
  EXPECT_EQ(underFilter(false,
                        [] {
                          // Memory, threads of its own, time, its own descriptors.
                          std::vector<char> large(64 << 20, 1);
                          int sum = 0;
                          std::thread worker([&] { sum = large[12345] + 1; });
                          worker.join();
                          struct timespec now {};
                          rlimit data {};
                          return sum == 2 && ::clock_gettime(CLOCK_MONOTONIC, &now) == 0 &&
                                 ::getrlimit(RLIMIT_DATA, &data) == 0 && ::write(STDERR_FILENO, "", 0) == 0;
                        }),
            0);
  // Signalling itself is refused too: an abort ends the process by a fault.
  EXPECT_GT(underFilter(false, []() -> bool { std::abort(); }), 128) << "a codec's abort ends it";
}

TEST(DecoderSandbox, TheDataLimitHoldsTheHeapAndMappings) {
  SKIP_UNDER_A_SANITIZER();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (!imageio::detail::limitDecoder(std::uint64_t{256} << 20, 20, getppid())) _exit(2);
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
