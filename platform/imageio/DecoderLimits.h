#pragma once
// The limits every decoder helper runs under.

#include <cstdint>

namespace imageio::detail {

struct DecoderLimits {
  std::uint64_t memoryBytes = 0;  // data the decoder may allocate
  unsigned cpuSeconds = 0;
  unsigned wallMilliseconds = 0;  // then the program gives up on it and it is killed
  bool abort = false;             // tests: the decoder crashes before it reads
  bool withoutLandlock = false;   // tests: the decoder is confined as where the kernel has no Landlock
};

// At most 2 GiB or a quarter of the machine's memory, 20 s of CPU, 30 s in all. Tests lower them
// with TAMLIVO_DECODER_TEST_LIMITS, words of "memory=<bytes>", "cpu=<seconds>",
// "wall=<milliseconds>", "abort" and "nolandlock"; a value above the default is not taken.
DecoderLimits decoderLimits();

// The defaults on a machine of physicalMemory bytes (0: not known).
DecoderLimits defaultDecoderLimits(std::uint64_t physicalMemory);

}  // namespace imageio::detail
