#include "ImageDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "Decoders.h"

namespace imageio {
namespace {

// OpenCV reads these when asked: EXR support at the first EXR file, so setting it here is in
// time; its own pixel cap already when the library loads, so ours is enforced from the headers.
void configureCodecs() {
  static std::once_flag once;
  std::call_once(once, [] {
    setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 1);
    setenv("OPENCV_IO_MAX_IMAGE_PIXELS", std::to_string(kMaxPixels).c_str(), 1);
  });
}

// What identifies one version of a file for the decode cache.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size,
          std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<FileStamp> statFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return stampOf(st);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

// Regular files only: a FIFO or a device would block or never end.
bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes, FileStamp& stamp) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp = stampOf(st);
  bytes.resize(std::size_t(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  bytes.resize(done);  // a file cut short while reading decodes as what was there
  return true;
}

bool hasRawExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return false;
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "raw" || ext == "arw";
}

// One decoded picture, kept from a size query for the decode of the same file that follows.
struct CachedImage {
  std::string path;
  FileStamp stamp;
  Image image;
};
std::mutex g_cacheMutex;
std::optional<CachedImage> g_cache;

bool takeCached(const std::string& path, const FileStamp& stamp, Image& out) {
  std::lock_guard lock(g_cacheMutex);
  if (!g_cache || g_cache->path != path || !(g_cache->stamp == stamp)) return false;
  out = std::move(g_cache->image);
  g_cache.reset();
  return true;
}

}  // namespace

bool decodeImage(std::span<const std::uint8_t> bytes, std::string_view fileName, Image& out) {
  configureCodecs();
  if (hasRawExtension(fileName)) {
    switch (detail::decodeRaw(bytes, out)) {
      case detail::RawResult::Decoded: return true;
      case detail::RawResult::Failed: return false;
      case detail::RawResult::NotRaw: break;
    }
  }
  // Every format the codecs read has a known header; anything else (GIF included) is not read.
  const auto declared = detail::headerSize(bytes);
  if (!declared || !detail::withinPixelCap(declared->width, declared->height)) return false;
  return detail::decodeWithCodecs(bytes, out);
}

bool readImageSize(const std::string& path, int& width, int& height) {
  std::vector<std::uint8_t> bytes;
  FileStamp stamp;
  Image image;
  if (!readFile(path, bytes, stamp) || !decodeImage(bytes, path, image)) return false;
  width = image.width;
  height = image.height;
  std::lock_guard lock(g_cacheMutex);
  g_cache = CachedImage{path, stamp, std::move(image)};
  return true;
}

bool readImage(const std::string& path, Image& out) {
  if (const auto stamp = statFile(path); stamp && takeCached(path, *stamp, out)) return true;
  std::vector<std::uint8_t> bytes;
  FileStamp stamp;
  return readFile(path, bytes, stamp) && decodeImage(bytes, path, out);
}

}  // namespace imageio
