#include "DecoderLimits.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace imageio::detail {
namespace {

std::uint64_t physicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

void lower(const std::string& word, const char* key, std::uint64_t& value) {
  const std::string prefix = std::string(key) + "=";
  if (word.rfind(prefix, 0) != 0) return;
  const std::uint64_t asked = std::strtoull(word.c_str() + prefix.size(), nullptr, 10);
  if (asked > 0) value = std::min(value, asked);
}

}  // namespace

DecoderLimits decoderLimits() {
  std::uint64_t memory = std::uint64_t{2} << 30;
  if (const std::uint64_t quarter = physicalMemory() / 4; quarter > 0) memory = std::min(memory, quarter);
  std::uint64_t cpu = 20, wall = 30'000;
  bool abort = false;
  if (const char* test = std::getenv("TAMLIVO_DECODER_TEST_LIMITS")) {
    std::istringstream words(test);
    for (std::string word; words >> word;) {
      lower(word, "memory", memory);
      lower(word, "cpu", cpu);
      lower(word, "wall", wall);
      abort = abort || word == "abort";
    }
  }
  return {memory, unsigned(cpu), unsigned(wall), abort};
}

}  // namespace imageio::detail
