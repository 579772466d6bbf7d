#pragma once
// One picture decoded in a process forked for it by the launcher (DecoderMain.cpp).

namespace imageio::detail {

struct LaunchRecord;

// Sets the limits, reads the picture from source, installs the system-call filter, decodes,
// writes the pixels to the memfd pixels and answers on job; ends the process, with
// kUndecodableExit for no picture or a damaged one.
[[noreturn]] void runDecoder(const LaunchRecord& launch, int source, int pixels, int job, int launcher);

}  // namespace imageio::detail
