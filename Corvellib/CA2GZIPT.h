#pragma once
// Compresses a text into one gzip member (RFC 1952) in memory: raw deflate, default level.

#include <cstddef>
#include <vector>

namespace corvel {

class CA2GZIPT {
 public:
  // length -1: up to the first zero byte.
  CA2GZIPT(const char* text, long length = -1) { m_ok = Init(text, length); }
  // False when deflate could not be set up or did not finish; the member is then empty.
  bool ok() const { return m_ok; }
  const unsigned char* data() const { return m_out.data(); }
  std::size_t size() const { return m_out.size(); }

 private:
  bool Init(const char* text, long length);
  std::vector<unsigned char> m_out;
  bool m_ok;
};

}  // namespace corvel
