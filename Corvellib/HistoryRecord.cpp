#include "HistoryRecord.h"

#include <cstring>

namespace corvel {

void HistoryRecord::append(std::string_view line) {
  if (line.size() > kBlockSize) line = line.substr(0, kBlockSize);
  // The first line opens the first block, even an empty one: every line names a block.
  if (m_blocks.empty() || kBlockSize - m_used < line.size()) {
    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    m_used = 0;
  }
  std::memcpy(m_blocks.back().get() + m_used, line.data(), line.size());
  m_lines.push_back(Line{std::uint32_t(m_blocks.size() - 1), std::uint32_t(m_used),
                         std::uint32_t(line.size())});
  m_used += line.size();
}

}  // namespace corvel
