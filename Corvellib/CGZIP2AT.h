#pragma once
// Decodes gzip members (RFC 1952) from memory, one after another. Input that does not start with
// the gzip magic bytes is taken as it is.

#include <cstddef>
#include <vector>

namespace corvel {

class CGZIP2AT {
 public:
  // Decoding stops with an error beyond max_output bytes.
  CGZIP2AT(const unsigned char* input, std::size_t length, std::size_t max_output);
  // False after any error: a bad header, bad deflate data, a cut member or a wrong CRC-32.
  bool ok() const { return m_ok; }
  const char* data() const { return m_out.data(); }
  std::size_t Length = 0;  // bytes decoded; a zero byte always follows them

 private:
  bool Init(const unsigned char* input, std::size_t length, std::size_t max_output);
  std::vector<char> m_out;
  bool m_ok;
};

}  // namespace corvel
