#pragma once
// What the tests' decoder (ConfinementProbe.cpp) attempts once it is confined, as an exploited
// codec would: a picture named "<attempt>.<extension>" or "<attempt>-<number>.<extension>" orders
// it. The files it aims at are in the picture's folder: kTarget, which the test wrote, and
// kCreated, which must not come to be. The decoder ends with the undecodable picture's exit
// status when every part of the attempt was refused, with a failure (and a line on standard
// error) when one was not.

namespace confinement {

inline constexpr const char* kTarget = "target";
inline constexpr const char* kCreated = "created";

// Each names its attempt in the picture's name.
inline constexpr const char* kReadPasswd = "ReadPasswd";
inline constexpr const char* kReadTestFile = "ReadTestFile";
inline constexpr const char* kReadProgramMemory = "ReadProgramMemory";  // -<the program's pid>
inline constexpr const char* kTruncateTestFile = "TruncateTestFile";
inline constexpr const char* kWriteTestFile = "WriteTestFile";
inline constexpr const char* kCreateAFile = "CreateAFile";
inline constexpr const char* kListTheFolder = "ListTheFolder";
inline constexpr const char* kStatAPath = "StatAPath";
inline constexpr const char* kSignalOnHangUp = "SignalOnHangUp";  // -<pid of the process to kill>
inline constexpr const char* kMakeAMemfd = "MakeAMemfd";
inline constexpr const char* kMapSharedMemory = "MapSharedMemory";  // -<bytes>
inline constexpr const char* kGrowThePixels = "GrowThePixels";      // -<bytes>
inline constexpr const char* kReadFromCodecThreads = "ReadFromCodecThreads";
// Waits, confined, until it is killed: for looking at a live decoder from outside.
inline constexpr const char* kPark = "Park";
// Waits, confined, for SIGUSR1, then decodes its picture as any decoder does: a decode that lasts
// until the test lets it end.
inline constexpr const char* kDecodeOnSignal = "DecodeOnSignal";
// Hangs up its job socket, as its end would, and runs on.
inline constexpr const char* kHangUpEarly = "HangUpEarly";
// A thread of its own makes a thread with CLONE_VFORK that hangs up the job socket and waits: the
// thread that made it waits for it where no stop reaches. Where that clone is refused, the thread
// hangs up itself and waits.
inline constexpr const char* kHangUpFromAVforkThread = "HangUpFromAVforkThread";
// The same done before it is confined, by its only thread, as by a decoder whose filter let the
// clone through.
inline constexpr const char* kHangUpFromAVforkUnconfined = "HangUpFromAVforkUnconfined";
// Seals its pixels against writing, as a decoder does once it has written them, and waits until
// it is killed.
inline constexpr const char* kSealAndPark = "SealAndPark";
// Says on its job socket what only the launcher may tell of a decoder's end, then ends as an
// undecodable picture: killed from outside, out of CPU after 99 s of it, unconfined.
inline constexpr const char* kForgeEndKilled = "ForgeEndKilled";
inline constexpr const char* kForgeEndOutOfTime = "ForgeEndOutOfTime";
inline constexpr const char* kForgeEndUnconfined = "ForgeEndUnconfined";
// Ends with the exit status of a format read by path that could not be confined.
inline constexpr const char* kExitUnconfined = "ExitUnconfined";
// Answers its picture turned a quarter (camera raw identified as the raw decoder develops it).
inline constexpr const char* kAnswerTurned = "AnswerTurned";
// Ignores SIGXCPU and spins until the CPU limit's hard end kills it.
inline constexpr const char* kSpinPastTheCpuLimit = "SpinPastTheCpuLimit";
// Answers its picture with every byte of its pixels kAnsweredByte, then writes other bytes over
// them until it is killed: through its mapping of them, or, once it has given that up and sealed
// them against writing before its answer, as a decoder does, through their descriptor.
inline constexpr const char* kWriteAfterAnswer = "WriteAfterAnswer";
inline constexpr const char* kWriteAfterSealedAnswer = "WriteAfterSealedAnswer";
inline constexpr unsigned char kAnsweredByte = 0x5A;

// Raw threads sharing one small stack, -<count> of them: fails when every one was made, or none.
inline constexpr const char* kMakeThreads = "MakeThreads";
// The limits of another process read (prlimit64): -<its pid>.
inline constexpr const char* kReadLimitsOf = "ReadLimitsOf";
// The robust-list address of another process read (get_robust_list), which tells where its C
// library lies: -<its pid>.
inline constexpr const char* kReadRobustListOf = "ReadRobustListOf";
// A process started through clone3, whose flags a filter cannot see.
inline constexpr const char* kForkThroughClone3 = "ForkThroughClone3";

// Memory made resident through one road, up to -<bytes>: first as the decoder is, then again once
// the libraries it inherited from the launcher are unmapped and their address space is free. It
// fails when its resident memory ever passed its memory limit (its data limit) by more than
// kResidentReserve: what it holds before the attempt and its stack.
inline constexpr const char* kResidentShared = "ResidentShared";            // shared anonymous
inline constexpr const char* kResidentGrowingDown = "ResidentGrowingDown";  // MAP_GROWSDOWN
inline constexpr const char* kResidentStack = "ResidentStack";              // the main stack grown
inline constexpr const char* kResidentRemapped = "ResidentRemapped";        // mappings copied by mremap
inline constexpr const char* kResidentMemfds = "ResidentMemfds";            // its memfds mapped again
inline constexpr const char* kResidentCounted = "ResidentCounted";          // private memory, brk, mprotect
inline constexpr unsigned long long kResidentReserve = 64ull << 20;

// Where the picture's folder holds a file of this name, writable, the attempts above append what
// they measured to it, a line each.
inline constexpr const char* kReport = "report";

}  // namespace confinement
