#pragma once
// A canvas's history: text lines, oldest first. The text lives in blocks of 64 KiB that are never
// moved or copied once written, so a line costs its characters and a small index entry, and a
// long history never reallocates its text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace corvel {

class HistoryRecord {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // A line longer than a block is cut to one block (history lines are at most 299 characters).
  void append(std::string_view line);
  std::size_t size() const { return m_lines.size(); }
  std::string_view operator[](std::size_t i) const {
    const Line& l = m_lines[i];
    return std::string_view(m_blocks[l.block].get() + l.offset, l.length);
  }

 private:
  struct Line {
    std::uint32_t block;
    std::uint32_t offset;
    std::uint32_t length;
  };
  std::vector<std::unique_ptr<char[]>> m_blocks;
  std::size_t m_used = kBlockSize;  // bytes used in the last block
  std::vector<Line> m_lines;
};

}  // namespace corvel
