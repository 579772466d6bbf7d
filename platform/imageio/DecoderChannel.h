#pragma once
// What the program and the decoder helper (tamlivo-decode) send each other. The program starts the
// helper once and keeps a control socket to it; each picture is a launch: one LaunchRecord with
// the picture's open file, a memfd for its pixels, the job socket and the report socket, the other
// ends of the two sockets kept by the program. The decoder the helper forks gets the first three;
// the helper keeps the report socket, on which it alone tells how the decoder ended, and closes
// the rest, so that the job socket hangs up when the decoder ends. A decoder may hang it up
// before: the program then says so on the report socket, the helper says it heard, and it ends a
// decoder that runs on. The helper says on the control socket when it is ready and accepts each
// launch as it takes it. Every socket is SOCK_SEQPACKET: one record a message.

#include <cstdint>

namespace imageio::detail {

inline constexpr std::uint32_t kLaunchMagic = 0x3564'4454;  // "TDd5": changes with the records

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

// The decoder's records on the job socket: what it says of the picture, and nothing more.
enum class JobRecordKind : std::uint8_t {
  MemoryRefused = 'M',  // an allocation was refused: whatever follows, the limit was reached
  Answer = 'A',         // the picture's pixels are in the memfd, sealed against writing
  Identified = 'I',     // kLaunchIdentify: the developed size of camera raw data, 0 x 0 for other data
};

struct JobRecord {
  JobRecordKind kind{};
  std::int32_t width = 0, height = 0;  // Answer: what the memfd holds, width * height * 4 bytes
  std::int32_t fullWidth = 0, fullHeight = 0;  // Answer: the picture before it was fitted
};

// The program's one record on a launch's report socket.
enum class ProgramRecordKind : std::uint8_t {
  JobHungUp = 'U',  // the job socket hung up with no answer
};

struct ProgramRecord {
  ProgramRecordKind kind{};
};

// The helper's last record on a launch's report socket, and before it, at most once, HangUpHeard.
enum class ReportRecordKind : std::uint8_t {
  Ended = 'E',           // the decoder has ended
  LaunchFailed = 'F',    // no decoder could be started
  EndedRunningOn = 'R',  // it hung up its job socket and ran on: the helper ended it
  HangUpHeard = 'H',     // JobHungUp was heard: the decoder's end is told within moments
};

struct ReportRecord {
  ReportRecordKind kind{};
  std::int32_t status = 0;            // Ended: as waitpid gives it; LaunchFailed: errno
  std::uint64_t cpuMicroseconds = 0;  // Ended
};

// The decoder's exit status for a picture that is not one, or a damaged one.
inline constexpr int kUndecodableExit = 2;
// Its exit status for a format the codecs read only by path where it could not confine its paths
// (no Landlock).
inline constexpr int kUnconfinedExit = 3;
// The descriptor the launcher finds its control socket on.
inline constexpr int kControlDescriptor = 3;

}  // namespace imageio::detail
