#pragma once
// The names of the files made in one folder while the object lives, seen through inotify: a file
// made and removed again before the names are asked for is among them.

#include <filesystem>
#include <string>
#include <vector>

namespace test {

class CreatedFiles {
 public:
  explicit CreatedFiles(const std::filesystem::path& folder);
  ~CreatedFiles();
  CreatedFiles(const CreatedFiles&) = delete;
  CreatedFiles& operator=(const CreatedFiles&) = delete;

  bool ok() const { return m_fd >= 0 && m_watch >= 0; }
  // The names made since the object was made or last asked, oldest first.
  std::vector<std::string> names();

 private:
  int m_fd = -1;
  int m_watch = -1;
};

}  // namespace test
