#include "PictureLoader.h"

#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <map>
#include <system_error>
#include <tuple>

#include "BundledImage.h"

namespace imageio {

// One decode of a file as it was when it was asked for, run by the first thread that runs it; the
// others wait for its end.
class PictureLoader::Decode {
 public:
  // The decode of the file as it is now, fitted to longest: the one a loader still wants, else a
  // new one, not yet run.
  static std::shared_ptr<Decode> of(const std::string& path, int longest);

  Decode(std::string path, int longest) : m_path(std::move(path)), m_longest(longest) {}

  std::shared_ptr<const FittedPicture> run();
  bool finished() const {
    std::lock_guard lock(m_mutex);
    return m_finished;
  }
  std::shared_ptr<const FittedPicture> picture() const {
    std::lock_guard lock(m_mutex);
    return m_picture;
  }

 private:
  // A changed file is another picture: it is known by its identity, size and time of change.
  using Key = std::tuple<std::string, dev_t, ino_t, off_t, std::int64_t, std::int64_t, int>;
  struct Wanted {
    std::mutex mutex;
    std::map<Key, std::weak_ptr<Decode>> decodes;
  };
  static Wanted& wanted() {
    static Wanted registry;
    return registry;
  }

  const std::string m_path;
  const int m_longest;
  mutable std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_started = false;
  bool m_finished = false;
  std::shared_ptr<const FittedPicture> m_picture;  // null when the file could not be decoded
};

std::shared_ptr<PictureLoader::Decode> PictureLoader::Decode::of(const std::string& path, int longest) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::make_shared<Decode>(path, longest);
  const Key key{path, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, longest};
  Wanted& registry = wanted();
  std::lock_guard lock(registry.mutex);
  std::erase_if(registry.decodes, [](const auto& entry) { return entry.second.expired(); });
  if (std::shared_ptr<Decode> shared = registry.decodes[key].lock()) return shared;
  auto decode = std::make_shared<Decode>(path, longest);
  registry.decodes[key] = decode;
  return decode;
}

std::shared_ptr<const FittedPicture> PictureLoader::Decode::run() {
  std::unique_lock lock(m_mutex);
  if (m_started) {
    m_done.wait(lock, [this] { return m_finished; });
    return m_picture;
  }
  m_started = true;
  lock.unlock();
  std::shared_ptr<FittedPicture> picture;
  try {
    picture = std::make_shared<FittedPicture>();
    if (!readFittedPicture(m_path, m_longest, *picture)) picture.reset();
  } catch (const std::exception&) {
    picture.reset();  // no memory for the record
  }
  lock.lock();
  m_picture = std::move(picture);
  m_finished = true;
  m_done.notify_all();
  return m_picture;
}

PictureLoader::~PictureLoader() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_next.reset();
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void PictureLoader::request(const std::string& path, int longest) {
  std::shared_ptr<Decode> decode = Decode::of(path, longest);
  m_asked = decode;
  const bool ownPicture = isBundledFile(path);
  {
    std::lock_guard lock(m_mutex);
    m_next = ownPicture ? nullptr : decode;
  }
  if (!ownPicture && startThread()) {
    m_wake.notify_one();
    return;
  }
  decode->run();  // the program's own picture, or no thread to be had
}

void PictureLoader::cancel() {
  m_asked.reset();
  std::lock_guard lock(m_mutex);
  m_next.reset();
}

bool PictureLoader::take(std::shared_ptr<const FittedPicture>& picture) {
  if (!m_asked || !m_asked->finished()) return false;
  picture = m_asked->picture();
  m_asked.reset();
  return true;
}

bool PictureLoader::wait(std::shared_ptr<const FittedPicture>& picture) {
  if (!m_asked) return false;
  // Decoded here when the thread has not come to it.
  picture = m_asked->run();
  m_asked.reset();
  return true;
}

bool PictureLoader::startThread() {
  if (m_thread.joinable()) return true;
  try {
    m_thread = std::thread(&PictureLoader::work, this);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void PictureLoader::work() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stopping || m_next; });
    if (m_stopping) return;
    std::shared_ptr<Decode> decode = std::move(m_next);
    m_next.reset();
    lock.unlock();
    decode->run();
    decode.reset();
    lock.lock();
  }
}

}  // namespace imageio
