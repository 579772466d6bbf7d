/*
 * Saves and loads the history container. Saving builds the whole payload in memory, compresses it
 * into one gzip member with CA2GZIPT, then writes N and the member. Loading reads N and the
 * member, then decompresses with CGZIP2AT, capped at kMaxPayload. It then checks every record and
 * appends the lines only when all of them pass.
 */
#include "EventHistory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "CA2GZIPT.h"
#include "CGZIP2AT.h"

namespace corvel {

namespace {

// The largest payload the decoder may produce: 256 MiB.
constexpr std::size_t kMaxPayload = std::size_t(256) << 20;

void put_u32(std::string* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xff));
}

std::uint32_t get_u32(const unsigned char* p) {
  return p[0] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Reads up to n bytes, trusting n only as far as the stream holds data.
bool read_exactly(std::FILE* file, std::uint32_t n, std::vector<unsigned char>* out) {
  // The output grows only by bytes actually read, so a large n from a damaged file allocates no
  // more than the stream holds. On a short read it returns false, and out keeps the partial data.
  unsigned char chunk[65536];
  while (out->size() < n) {
    const std::size_t want = std::min<std::size_t>(sizeof chunk, n - out->size());
    const std::size_t got = std::fread(chunk, 1, want, file);
    out->insert(out->end(), chunk, chunk + got);
    if (got < want) return false;
  }
  return true;
}

}  // namespace

int save_event_history(const HistoryRecord& lines, std::FILE* file) {
  // Eight header bytes, plus per line a 4-byte size, its characters and a zero byte. For the lines
  // "ab" and "" this gives 8 + 7 + 5 = 20.
  std::size_t total = 8;
  for (std::size_t i = 0; i < lines.size(); ++i) total += lines[i].size() + 5;
  std::string payload;
  payload.reserve(total);
  put_u32(&payload, std::uint32_t(total));
  put_u32(&payload, std::uint32_t(lines.size()));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    put_u32(&payload, std::uint32_t(line.size() + 1));
    payload.append(line);
    payload.push_back('\0');
  }

  const CA2GZIPT member(payload.data(), long(payload.size()));
  if (!member.ok()) return -1;
  unsigned char n[4];
  // N is written little-endian, one byte at a time, as put_u32 does for the payload.
  for (int i = 0; i < 4; ++i) n[i] = (unsigned char)((member.size() >> (8 * i)) & 0xff);
  if (std::fwrite(n, 1, 4, file) != 4) return -1;
  if (std::fwrite(member.data(), 1, member.size(), file) != member.size()) return -1;
  return std::fflush(file) == 0 ? 0 : -1;
}

int load_event_history(std::FILE* file, HistoryRecord* lines) {
  unsigned char n_bytes[4];
  // Fewer than four bytes, including a partial length, counts as an empty container and leaves
  // lines untouched.
  if (std::fread(n_bytes, 1, 4, file) != 4) return 0;  // nothing there: an empty container
  const std::uint32_t n = get_u32(n_bytes);
  if (n == 0) return 0;
  std::vector<unsigned char> member;
  if (!read_exactly(file, n, &member)) return -1;

  const CGZIP2AT payload(member.data(), member.size(), kMaxPayload);
  if (!payload.ok()) return -1;
  const auto* p = reinterpret_cast<const unsigned char*>(payload.data());
  const std::size_t length = payload.Length;
  if (length == 0) return 0;
  // The payload's first word must equal the decoded length.
  if (length < 8 || get_u32(p) != length) return -1;  // nSize == BufferUnZip.Length

  // Every record is checked before any line is appended.
  const std::uint32_t count = get_u32(p + 4);
  std::vector<std::string_view> read;
  std::size_t pos = 8;
  for (std::uint32_t i = 0; i < count; ++i) {
    // pos never passes length: it starts at 8 ≤ length and advances only by amounts already
    // checked against length - pos, so this subtraction cannot wrap.
    if (length - pos < 4) return -1;
    const std::uint32_t size = get_u32(p + pos);
    pos += 4;
    // A size of 0 is refused before size - 1 could wrap. The line "ab" is stored with size 3, and
    // a size above 300 means a line longer than kMaxHistoryLine.
    if (size == 0 || size - 1 > kMaxHistoryLine || length - pos < size) return -1;
    const char* text = reinterpret_cast<const char*>(p + pos);
    // The zero byte must be exactly the record's last byte, with none inside the line.
    if (strnlen(text, size) + 1 != size) return -1;  // str.size() + 1 == nStrSize
    // The views point into the decoded buffer, which lives until return. append() copies the
    // characters into the record's own blocks.
    read.emplace_back(text, size - 1);
    pos += size;
  }
  for (std::string_view line : read) lines->append(line);
  return 0;
}

}  // namespace corvel
