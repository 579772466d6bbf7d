#pragma once
// The confinement every decoder runs under, whatever its picture, put in place in two steps once
// it is forked: its limits before it reads a byte of its picture, the rest once the picture is in
// memory and before a byte of it is parsed. Confined, a decoder reaches no file by path (it
// cannot open, create, truncate, list or stat one), signals no other process and spends no memory
// that its limits do not count; what decoding needs stays: the descriptors it holds, memory,
// a few threads of its own, time and ending.

#include <cstdint>

namespace imageio::detail {

// Runs at most decoderTaskCap() tasks, as nobody when it was root (TaskCap.h); dies with its
// parent (the launcher, which dies with the program); no core file; at most cpuSeconds of CPU
// (SIGXCPU, SIGKILL a second later), memoryBytes of data (RLIMIT_DATA: the heap and private
// writable mappings) and of any file it writes (RLIMIT_FSIZE), 8 MiB of main stack, and address
// space (RLIMIT_AS, which counts shared mappings too) for what it has mapped already,
// memoryBytes, the handedBytes of memory the program handed it to map and what the codecs
// reserve without using. Once confined it can map no memory that the data limit does not count.
// False when a limit could not be set; must be called before the process starts a thread.
bool limitDecoder(std::uint64_t memoryBytes, unsigned cpuSeconds, int parent, std::uint64_t handedBytes);

// The system-call filter is compiled once, in the launcher, before the first fork, and only
// installed in each decoder: compiling it costs a decoder's start more than the rest of it.
bool compileFilters();

enum class Confinement {
  Failed,       // not confined: the decoder must end
  Whole,        // a file opens by path only where Landlock lets it: its own memfds
  WithoutPaths, // no file opens by path: the kernel confines none (no Landlock)
};

// Confines the calling process, which must run no other thread yet (Landlock holds the calling
// thread and the threads it starts). mayUseLandlock false: as where the kernel has none.
Confinement confineDecoder(bool mayUseLandlock);

}  // namespace imageio::detail
