#include "CGZIP2AT.h"

#include <zlib.h>

#include <algorithm>

namespace corvel {

namespace {

// The offset of the deflate data after a member header at input[pos], or 0 on a bad header.
std::size_t skip_header(const unsigned char* in, std::size_t length, std::size_t pos) {
  if (length - pos < 10 || in[pos] != 0x1f || in[pos + 1] != 0x8b) return 0;
  const unsigned method = in[pos + 2], flags = in[pos + 3];
  if (method != 8 || (flags & 0xe0) != 0) return 0;
  std::size_t p = pos + 10;
  if (flags & 0x04) {  // extra field
    if (length - p < 2) return 0;
    const std::size_t extra = in[p] | std::size_t(in[p + 1]) << 8;
    p += 2;
    if (length - p < extra) return 0;
    p += extra;
  }
  for (unsigned bit : {0x08u, 0x10u}) {  // file name, comment: zero-terminated
    if (!(flags & bit)) continue;
    while (p < length && in[p] != 0) ++p;
    if (p >= length) return 0;
    ++p;
  }
  if (flags & 0x02) {  // header CRC
    if (length - p < 2) return 0;
    p += 2;
  }
  return p;
}

unsigned long le32(const unsigned char* p) {
  return p[0] | (unsigned long)(p[1]) << 8 | (unsigned long)(p[2]) << 16 | (unsigned long)(p[3]) << 24;
}

}  // namespace

CGZIP2AT::CGZIP2AT(const unsigned char* input, std::size_t length, std::size_t max_output) {
  m_ok = Init(input, length, max_output);
  Length = m_out.size();
  m_out.push_back('\0');
}

bool CGZIP2AT::Init(const unsigned char* in, std::size_t length, std::size_t max_output) {
  if (length < 2 || in[0] != 0x1f || in[1] != 0x8b) {
    if (length > max_output) return false;
    m_out.assign(in, in + length);
    return true;
  }
  // The last member's trailer tells the usual total size: room for it up front saves copies.
  // Deflate expands at most about 1032 times, which bounds what a forged trailer can ask for.
  if (length >= 4) {
    m_out.reserve(std::min<std::size_t>({le32(in + length - 4), max_output, length * 1032}));
  }
  std::size_t pos = 0;
  while (pos < length) {
    const std::size_t start = skip_header(in, length, pos);
    if (start == 0) return false;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in + start);
    z.avail_in = uInt(length - start);  // the container's N is 32-bit
    const std::size_t member_start = m_out.size();
    std::size_t filled = m_out.size();
    int status = Z_OK;
    // Inflates straight into the output, which grows geometrically.
    while (status != Z_STREAM_END) {
      if (filled == m_out.size()) {
        const std::size_t grown = std::min(
            max_output, std::max<std::size_t>({filled * 2, m_out.capacity(), 65536}));
        if (grown <= filled) {
          status = Z_MEM_ERROR;  // beyond max_output
          break;
        }
        m_out.resize(grown);
      }
      const std::size_t room = std::min<std::size_t>(m_out.size() - filled, 1u << 30);
      z.next_out = reinterpret_cast<Bytef*>(m_out.data() + filled);
      z.avail_out = uInt(room);
      status = inflate(&z, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) break;
      const std::size_t produced = room - z.avail_out;
      filled += produced;
      if (status == Z_OK && produced == 0 && z.avail_in == 0) break;  // cut short
    }
    m_out.resize(filled);
    const std::size_t used = length - start - z.avail_in;
    inflateEnd(&z);
    if (status != Z_STREAM_END) return false;
    pos = start + used;
    if (length - pos < 8) return false;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0),
                            reinterpret_cast<const Bytef*>(m_out.data() + member_start),
                            uInt(m_out.size() - member_start));
    if (le32(in + pos) != crc) return false;
    pos += 8;  // the CRC-32 and the length, which is not checked
  }
  return true;
}

}  // namespace corvel
