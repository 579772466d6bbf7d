#pragma once
// A picture's bytes in a file of their own, for the codecs that decode some formats only from a
// file (decodedFromAFile). Given the bytes, the codecs would write such a file themselves and
// leave it behind when they throw; this one goes with the object, whatever the decode did. Each
// copy has a name of its own, so decodes on several threads at once never meet.

#include <cstdint>
#include <span>
#include <string>

namespace imageio::detail {

class TemporaryCopy {
 public:
  explicit TemporaryCopy(std::span<const std::uint8_t> bytes);
  ~TemporaryCopy();
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;

  // Empty when the file could not be made or written whole (a full disk, say).
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// The folder copies are made in (setTemporaryFolder); without one, TMPDIR or /tmp.
void setCopyFolder(const std::string& folder);

}  // namespace imageio::detail
