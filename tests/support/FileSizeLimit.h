#pragma once
// A full disk without a mount: while it lives, no file of the process grows past the limit (a
// write beyond it fails with EFBIG; SIGXFSZ is ignored so that the process lives on, unless the
// test leaves the signal to the code it tests). The limit is
// process-wide: a test using it runs in a process of its own (as ctest runs each test), with no
// other thread writing files meanwhile.

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

namespace test {

class FileSizeLimit {
 public:
  enum class Signal { Ignore, AsTheProcessHasIt };
  explicit FileSizeLimit(rlim_t bytes, Signal signal = Signal::Ignore) {
    if (signal == Signal::Ignore) std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_saved);
    rlimit limited = m_saved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  // Room for `extra` more bytes in the file.
  static FileSizeLimit Above(const std::filesystem::path& file, rlim_t extra) {
    return FileSizeLimit(rlim_t(std::filesystem::file_size(file)) + extra);
  }
  ~FileSizeLimit() { lift(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  void lift() { setrlimit(RLIMIT_FSIZE, &m_saved); }

 private:
  rlimit m_saved{};
};

}  // namespace test
