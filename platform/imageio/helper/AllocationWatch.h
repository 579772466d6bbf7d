#pragma once
// A refused allocation in the decoder is told on its job socket at once (JobRecordKind::
// MemoryRefused): the codecs catch out-of-memory and report a damaged file, or crash on it.

namespace imageio::detail {

// Where the record goes: the job socket, once it is known. Before that, refusals go untold.
void watchAllocations(int jobSocket);

// Memory refused otherwise than to an allocation (the copy of the picture): told the same way.
void tellMemoryRefused();

}  // namespace imageio::detail
