// The event log's token strings: a text layer's drawing format and a layer's filter chain.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TEXT_DRAWING_FORMAT format;
  CDatabase::DecodeTextFormat(text, format);
  std::vector<_structAlgorithmItem> chain;
  if (CDatabase::DecodeStringToAlgorithms(text, chain) == 0) {
    // What decodes must encode and decode to the same chain.
    std::vector<_structAlgorithmItem> again;
    if (CDatabase::DecodeStringToAlgorithms(CDatabase::SerialStringVariable(chain), again) != 0 ||
        again.size() != chain.size()) {
      __builtin_trap();
    }
  }
  return 0;
}
