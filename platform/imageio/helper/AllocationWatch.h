#pragma once
// A refused allocation in the decoder is told on its job socket at once (JobRecordKind::
// MemoryRefused): the codecs catch out-of-memory and report a damaged file, or crash on it.

namespace imageio::detail {

// Where the record goes: the job socket, once it is known. Before that, refusals go untold.
void watchAllocations(int jobSocket);

}  // namespace imageio::detail
