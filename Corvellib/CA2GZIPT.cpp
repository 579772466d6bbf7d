/*
 * Builds one gzip member in m_out. It writes a fixed 10-byte header, then raw deflate output
 * streamed through a 4 KiB staging buffer, then the CRC-32 of the input and the input length, both
 * little-endian. Any failure leaves m_out empty.
 */
#include "CA2GZIPT.h"

#include <zlib.h>

#include <cstring>

namespace corvel {

namespace {
void put_le32(std::vector<unsigned char>* out, unsigned long v) {
  for (int i = 0; i < 4; ++i) out->push_back((unsigned char)((v >> (8 * i)) & 0xff));
}
}  // namespace

bool CA2GZIPT::Init(const char* text, long length) {
  const std::size_t n = length < 0 ? std::strlen(text) : std::size_t(length);
  z_stream z{};
  // A windowBits value of -15 makes zlib emit raw deflate without its own wrapper, because the
  // gzip header and trailer are written here by hand.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;

  static const unsigned char header[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
  m_out.assign(header, header + sizeof header);
  m_out.reserve(sizeof header + deflateBound(&z, uLong(n)) + 8);

  unsigned char staging[4096];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text));
  z.avail_in = uInt(n);  // the history's payload stays far below 4 GiB
  int status;
  do {
    z.next_out = staging;
    z.avail_out = sizeof staging;
    // With Z_FINISH, deflate is called until it reports Z_STREAM_END, and each round appends
    // whatever the staging buffer received.
    status = deflate(&z, Z_FINISH);
    if (status == Z_STREAM_ERROR) break;
    m_out.insert(m_out.end(), staging, staging + (sizeof staging - z.avail_out));
  } while (status != Z_STREAM_END);
  const uLong consumed = z.total_in;
  deflateEnd(&z);
  if (status != Z_STREAM_END) {
    m_out.clear();
    return false;
  }
  put_le32(&m_out, crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text), uInt(n)));
  // The gzip length field holds the input size modulo 2^32, and put_le32 writes only the low 32
  // bits.
  put_le32(&m_out, consumed);
  return true;
}

}  // namespace corvel
