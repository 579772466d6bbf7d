/*
 * Serves a picture's header bytes: first from a head that is copied or read once at construction,
 * then from one window that read() replaces whenever a requested range lies outside both. Every
 * byte fetched counts against kMaxReadBytes. at() fetches at least kWindowBytes so that nearby
 * later reads hit the same window, while exactly() fetches only what is asked. For a file, a
 * returned span points into a buffer that the next fetch overwrites.
 */
#include "HeaderSource.h"

#include <algorithm>

namespace imageio::detail {

HeaderSource::HeaderSource(std::span<const std::uint8_t> bytes)
    : m_bytes(bytes), m_size(bytes.size()), m_head(bytes.first(std::min(bytes.size(), kHeadBytes))) {
  // The head counts toward the bound, so the windows share what is left of 1 MiB.
  m_read = m_head.size();
}

HeaderSource::HeaderSource(SourceFile& file) : m_file(&file), m_size(file.size()) {
  file.read(kHeadBytes, m_headRead);
  m_head = m_headRead;
  m_read = m_head.size();
}

std::span<const std::uint8_t> HeaderSource::at(std::uint64_t offset, std::size_t count) {
  return read(offset, count, std::max(count, kWindowBytes));
}

std::span<const std::uint8_t> HeaderSource::exactly(std::uint64_t offset, std::size_t count) {
  return read(offset, count, count);
}

std::span<const std::uint8_t> HeaderSource::read(std::uint64_t offset, std::size_t count, std::size_t window) {
  if (offset >= m_size) return {};
  // Clipped to the end: asking 100 bytes at size minus 10 yields 10.
  count = std::size_t(std::min<std::uint64_t>(count, m_size - offset));
  if (offset + count <= m_head.size()) return m_head.subspan(std::size_t(offset), count);
  if (offset >= m_windowAt && offset + count <= m_windowAt + m_window.size()) {
    return m_window.subspan(std::size_t(offset - m_windowAt), count);
  }
  window = std::size_t(std::min<std::uint64_t>(window, m_size - offset));
  if (m_read + window > kMaxReadBytes) {
    // m_read is not advanced, so a smaller later read may still succeed.
    m_boundReached = true;
    return {};
  }
  m_read += window;
  m_windowAt = offset;
  if (m_file) {
    m_file->readAt(offset, window, m_windowRead);
    m_window = m_windowRead;
  } else {
    m_window = m_bytes.subspan(std::size_t(offset), window);
  }
  // A file read may return fewer bytes than asked, so the span is clipped to what arrived.
  return m_window.first(std::min(count, m_window.size()));
}

}  // namespace imageio::detail
