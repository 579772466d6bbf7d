// The brush history's gzip container, read from a stream.

#include <cstdint>
#include <cstdio>

#include "EventHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!file) return 0;
  corvel::HistoryRecord lines;
  corvel::load_event_history(file, &lines);
  std::fclose(file);
  return 0;
}
