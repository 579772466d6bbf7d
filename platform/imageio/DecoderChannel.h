#pragma once
// What the program and the decoder helper (tamlivo-decode) send each other. The program starts the
// helper once and keeps a control socket to it; each picture is a launch: one LaunchRecord with
// the picture's open file, a memfd for its pixels and the job socket, whose other end the program
// reads the job's records from. The helper says on the control socket when it is ready and
// accepts each launch as it takes it. Every socket is SOCK_SEQPACKET: one record a message.

#include <cstdint>

namespace imageio::detail {

inline constexpr std::uint32_t kLaunchMagic = 0x3264'4454;  // "TDd2": changes with the records

enum LaunchFlag : std::uint32_t {
  kLaunchRawRoute = 1,        // the picture was identified as camera raw: the raw decoder first
  kLaunchBottomRowFirst = 2,  // PixelLayout
  kLaunchPremultiplied = 4,
  kLaunchAbort = 8,      // tests: the decoder aborts before it reads, as a crashing codec would
  kLaunchIdentify = 16,  // nothing is decoded: the answer is the camera raw size (Identified)
  kLaunchWithoutLandlock = 32,  // tests: the decoder is confined as where the kernel has no Landlock
};

struct LaunchRecord {
  std::uint32_t magic = kLaunchMagic;
  std::uint32_t flags = 0;
  std::int32_t fitSide = 0;  // > 0: scaled so that no side is longer
  std::uint32_t cpuSeconds = 0;
  std::uint64_t memoryBytes = 0;
};

// The helper's records on the control socket.
enum class ControlRecordKind : std::uint8_t {
  Ready = 'R',     // once, when it takes launches
  Accepted = 'K',  // one a launch, in their order
};

struct ControlRecord {
  ControlRecordKind kind{};
};

// The decoder's records on the job socket.
enum class JobRecordKind : std::uint8_t {
  MemoryRefused = 'M',  // an allocation was refused: whatever follows, the limit was reached
  Answer = 'A',         // the picture's pixels are in the memfd
  Identified = 'I',     // kLaunchIdentify: the developed size of camera raw data, 0 x 0 for other data
  End = 'E',            // from the launcher: the decoder has ended
  LaunchFailed = 'F',   // from the launcher: no decoder could be started
};

struct JobRecord {
  JobRecordKind kind{};
  std::int32_t width = 0, height = 0;  // Answer: what the memfd holds, width * height * 4 bytes
  std::int32_t fullWidth = 0, fullHeight = 0;  // Answer: the picture before it was fitted
  std::int32_t status = 0;                     // End: as waitpid gives it; LaunchFailed: errno
  std::uint64_t cpuMicroseconds = 0;           // End
};

// The helper's exit status for a picture that is not one, or a damaged one.
inline constexpr int kUndecodableExit = 2;
// Its exit status for a format the codecs read only by path where the kernel cannot confine the
// decoder's paths (no Landlock).
inline constexpr int kUnconfinedExit = 3;
// The descriptor the launcher finds its control socket on.
inline constexpr int kControlDescriptor = 3;

}  // namespace imageio::detail
