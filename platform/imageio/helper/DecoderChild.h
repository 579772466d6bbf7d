#pragma once
// One picture decoded in a process forked for it by the launcher (DecoderMain.cpp).

namespace imageio::detail {

struct LaunchRecord;

// Sets the limits, copies the picture from source into memory, confines itself, decodes, writes
// the pixels to the memfd pixels and answers on job; ends the process, with kUndecodableExit for
// no picture or a damaged one, kUnconfinedExit for a format read by path where the kernel cannot
// confine the decoder's paths.
[[noreturn]] void runDecoder(const LaunchRecord& launch, int source, int pixels, int job, int launcher);

}  // namespace imageio::detail
