/*
 * Works out the limits each decode gets: defaults from the machine's memory, then, only when the
 * test variable is set, lowered word by word. Unknown words are ignored, and a value of 0 or one
 * that does not parse leaves its limit as it was.
 */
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
  // Gives 0 when sysconf cannot tell, which defaultDecoderLimits reads as unknown.
  return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

void lower(const std::string& word, const char* key, std::uint64_t& value) {
  const std::string prefix = std::string(key) + "=";
  // rfind at position 0 matches only at the start, so "cpu=5" sets cpu but "xcpu=5" does not.
  if (word.rfind(prefix, 0) != 0) return;
  const std::uint64_t asked = std::strtoull(word.c_str() + prefix.size(), nullptr, 10);
  // This only lowers: "cpu=60" against 20 leaves 20.
  if (asked > 0) value = std::min(value, asked);
}

}  // namespace

DecoderLimits defaultDecoderLimits(std::uint64_t physicalMemory) {
  std::uint64_t memory = std::uint64_t{2} << 30;
  // For example, 4 GiB of memory gives 1 GiB, 16 GiB keeps the 2 GiB cap, and 0 keeps 2 GiB.
  if (const std::uint64_t quarter = physicalMemory / 4; quarter > 0) memory = std::min(memory, quarter);
  return {.memoryBytes = memory, .cpuSeconds = 20, .wallMilliseconds = 30'000};
}

DecoderLimits decoderLimits() {
  DecoderLimits limits = defaultDecoderLimits(physicalMemory());
  const char* test = std::getenv("TAMLIVO_DECODER_TEST_LIMITS");
  if (!test) return limits;
  // cpu and wall are held as 64-bit values for lower, and they fit back into unsigned because
  // lower never raises them.
  std::uint64_t cpu = limits.cpuSeconds, wall = limits.wallMilliseconds;
  std::istringstream words(test);
  for (std::string word; words >> word;) {
    lower(word, "memory", limits.memoryBytes);
    lower(word, "cpu", cpu);
    lower(word, "wall", wall);
    limits.abort = limits.abort || word == "abort";
    limits.withoutLandlock = limits.withoutLandlock || word == "nolandlock";
  }
  limits.cpuSeconds = unsigned(cpu);
  limits.wallMilliseconds = unsigned(wall);
  return limits;
}

}  // namespace imageio::detail
