#include "DecoderChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <span>

#include "AllocationWatch.h"
#include "DecoderChannel.h"
#include "DecoderProbe.h"
#include "DecoderSandbox.h"
#include "InProcessDecoder.h"
#include "MemoryCopy.h"

namespace imageio::detail {
namespace {

// The process was forked from the launcher: nothing of it but these three may stay open.
bool keepOnly(int a, int b, int c) {
  int keep[] = {a, b, c};
  std::sort(std::begin(keep), std::end(keep));
  int from = 3;
  for (const int fd : keep) {
    if (fd > from && ::close_range(unsigned(from), unsigned(fd - 1), 0) != 0) return false;
    from = std::max(from, fd + 1);
  }
  return ::close_range(unsigned(from), ~0U, 0) == 0;
}

// The memory the program handed over to be mapped: the pixels' memfd, as it was sized.
std::uint64_t handedBytes(int pixels) {
  struct stat st {};
  return ::fstat(pixels, &st) == 0 && st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
}

// A large picture is worth the codecs' threads; a small one is decoded before they would start.
void chooseThreads(std::span<const std::uint8_t> bytes) {
  const auto declared = headerSize(bytes);
  const bool large = declared && declared->width * declared->height > (std::uint64_t{4} << 20);
  cv::setNumThreads(large ? -1 : 0);
}

// The picture scaled to fit, as 8-bit colour in the codecs' channel order. Deeper pictures become
// 8-bit first: scaling after would round otherwise than pictures of 8 bits are rounded.
cv::Mat fitted(const cv::Mat& decoded, const Fit& fit) {
  cv::Mat source = decoded;
  if (decoded.depth() != CV_8U) {
    cv::Mat rgba(decoded.rows, decoded.cols, CV_8UC4);
    writeRgba(decoded, rgba.data, {});
    cv::cvtColor(rgba, source, cv::COLOR_RGBA2BGRA);
  }
  cv::Mat scaled;
  cv::resize(source, scaled, cv::Size(fit.width, fit.height), 0, 0, cv::INTER_AREA);
  return scaled;
}

// The memfd the program made for the pixels, at the size it judged and sealed, mapped before the
// decoder is confined: confined, it maps no file. Empty for none (an identification) or when it
// cannot be mapped.
std::span<std::uint8_t> mapPixels(int pixels) {
  struct stat st {};
  if (::fstat(pixels, &st) != 0 || st.st_size <= 0) return {};
  const std::size_t bytes = std::size_t(st.st_size);
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, pixels, 0);
  if (mapped == MAP_FAILED) return {};
  return {static_cast<std::uint8_t*>(mapped), bytes};
}

// The RGBA rows go straight into the pixels' memory, with no second copy of the picture. A
// picture of another size than the program judged does not fit.
bool writePixels(const cv::Mat& picture, PixelLayout layout, std::span<std::uint8_t> pixels) {
  const std::size_t bytes = std::size_t(picture.cols) * 4 * std::size_t(picture.rows);
  if (pixels.size() != bytes) return false;
  // Faulted in at once rather than page by page (kernels before 5.14 fault as they go).
  (void)::madvise(pixels.data(), bytes, MADV_POPULATE_WRITE);
  writeRgba(picture, pixels.data(), layout);
  return true;
}

// Written, the pixels are given up and sealed against writing before the answer says they are
// there: nothing that runs in this process after can change them, and the program takes them only
// so. The kernel seals memory only when no writable mapping of it is left.
bool sealPixels(int pixels, std::span<std::uint8_t> mapped) {
  return ::munmap(mapped.data(), mapped.size()) == 0 && ::fcntl(pixels, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

// The developed size of camera raw data, for the program to judge before the decode.
bool identify(std::span<const std::uint8_t> bytes, JobRecord& answer) {
  PixelSize size;
  switch (identifyRaw(bytes, size)) {
    case RawResult::Failed: return false;
    case RawResult::NotRaw: size = {0, 0}; break;
    case RawResult::Decoded: break;
  }
  answer = {.kind = JobRecordKind::Identified, .width = int(size.width), .height = int(size.height)};
  return true;
}

bool decodeAndWrite(std::span<const std::uint8_t> bytes, const LaunchRecord& launch, std::span<std::uint8_t> pixels,
                    JobRecord& answer) {
  cv::Mat decoded;
  if (!decodeJudged(bytes, (launch.flags & kLaunchRawRoute) != 0, decoded)) return false;
  const PixelLayout layout{.bottomRowFirst = (launch.flags & kLaunchBottomRowFirst) != 0,
                           .premultiplied = (launch.flags & kLaunchPremultiplied) != 0};
  const Fit fit = fitSize(decoded.cols, decoded.rows, launch.fitSide);
  answer = {.kind = JobRecordKind::Answer, .width = fit.width, .height = fit.height,
            .fullWidth = decoded.cols, .fullHeight = decoded.rows};
  if (!fit.scaled) return writePixels(decoded, layout, pixels);
  const cv::Mat picture = fitted(decoded, fit);
  decoded.release();
  return writePixels(picture, layout, pixels);
}

}  // namespace

void runDecoder(const LaunchRecord& launch, int source, int pixels, int job, int launcher) {
  sigset_t none;
  sigemptyset(&none);
  if (::sigprocmask(SIG_SETMASK, &none, nullptr) != 0 || !keepOnly(source, pixels, job) ||
      !limitDecoder(launch.memoryBytes, launch.cpuSeconds, launcher, handedBytes(pixels))) {
    std::_Exit(EXIT_FAILURE);
  }
  watchAllocations(job);
  const std::span<std::uint8_t> target = mapPixels(pixels);
  if (launch.flags & kLaunchAbort) std::abort();
  // Read whole into memory before it is confined: the formats read by path need a file of it.
  const MemoryCopy picture(source);
  readProbeOrders(source);
  ::close(source);
  if (picture.path().empty()) {
    const int error = picture.error();
    if (error == EFBIG || error == ENOMEM || error == ENOSPC) tellMemoryRefused();
    std::_Exit(kUndecodableExit);
  }
  const Confinement confined = confineDecoder((launch.flags & kLaunchWithoutLandlock) == 0);
  if (confined == Confinement::Failed) std::_Exit(EXIT_FAILURE);
  runProbe(pixels, job);
  const std::span<const std::uint8_t> bytes = picture.bytes();
  if (confined == Confinement::WithoutPaths && decodedFromAFile(bytes)) std::_Exit(kUnconfinedExit);
  chooseThreads(bytes);
  JobRecord answer;
  bool decoded = false;
  try {
    decoded = launch.flags & kLaunchIdentify ? identify(bytes, answer) : decodeAndWrite(bytes, launch, target, answer);
  } catch (const std::exception&) {
    decoded = false;
  }
  if (!decoded) std::_Exit(kUndecodableExit);
  if (!target.empty() && !sealPixels(pixels, target)) std::_Exit(EXIT_FAILURE);
  if (::send(job, &answer, sizeof answer, MSG_NOSIGNAL) != ssize_t(sizeof answer)) std::_Exit(EXIT_FAILURE);
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace imageio::detail
