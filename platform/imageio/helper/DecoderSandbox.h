#pragma once
// The limits a decoder runs under: set once it is forked, before it reads a byte of its picture,
// and the system-call filter, installed once the codecs are loaded.

#include <cstdint>

namespace imageio::detail {

// Dies with its parent (the launcher, which dies with the program); no core file; at most
// cpuSeconds of CPU (SIGXCPU, SIGKILL a second later) and memoryBytes of data (RLIMIT_DATA:
// the heap and private mappings alike). False when a limit could not be set.
bool limitDecoder(std::uint64_t memoryBytes, unsigned cpuSeconds, int parent);

// What decoding needs of the system and no more: reading and writing descriptors it holds,
// memory, threads of its own, time, and ending. Opening files, sockets, starting programs and
// signalling any process fail with EPERM (an abort then ends the process by a fault instead).
// readOnlyOpening lets files be opened for reading only, for the formats the codecs decode from a
// file (their copy is in memory).
//
// The filter is compiled once, in the launcher, and only installed in each decoder: compiling it
// costs a decoder's start more than the rest of it. compileFilters before the first fork.
bool compileFilters();
// False when the filter could not be installed.
bool restrictSystemCalls(bool readOnlyOpening);

}  // namespace imageio::detail
