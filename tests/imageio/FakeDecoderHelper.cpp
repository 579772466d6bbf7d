// tamlivo-fake-decoder: a decoder helper that speaks the channel as tamlivo-decode does but decodes
// nothing, for tests of what the program makes of its answers. Each launch is answered at once,
// for a PNG whose size it reads from the IHDR:
//   - by default honestly: the memfd it was handed must be sealed against growing and shrinking
//     at exactly the fitted size's bytes, and is filled with RGBA 10, 20, 30, 255 and sealed
//     against writing; a memfd that is not so ends the "decoder" with exit status 3;
//   - when the file ends with "answer W H FW FH", with that size, after trying to make the memfd
//     hold it (filled and sealed alike);
//   - when it holds "die before taking" or "die after taking", not at all the first time: the
//     helper ends as it is handed the launch, before or after it says it took it (and leaves a
//     file named as the picture with ".died" added, by which it knows the next time);
//   - when it holds "hang up, then nothing": not at all; the job socket is hung up as by a
//     decoder that runs on, the program's word of it heard as the helper hears it, and nothing
//     told after, while later launches are taken as ever.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DecoderChannel.h"
#include "HeaderJudgement.h"

namespace {

using namespace imageio::detail;

bool receive(int control, LaunchRecord& record, int fds[4]) {
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int) * 4)];
  iovec data{&record, sizeof record};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = space;
  message.msg_controllen = sizeof space;
  if (::recvmsg(control, &message, 0) != ssize_t(sizeof record)) return false;
  const cmsghdr* rights = CMSG_FIRSTHDR(&message);
  if (!rights || rights->cmsg_len != CMSG_LEN(sizeof(int) * 4)) return false;
  std::memcpy(fds, CMSG_DATA(rights), sizeof(int) * 4);
  return true;
}

void tell(int socket, const void* record, std::size_t size) { (void)::send(socket, record, size, MSG_NOSIGNAL); }

std::string contents(int source) {
  std::string bytes(1 << 16, '\0');
  const ssize_t n = ::pread(source, bytes.data(), bytes.size(), 0);
  bytes.resize(n > 0 ? std::size_t(n) : 0);
  return bytes;
}

std::uint32_t be32(const std::string& b, std::size_t at) {
  const auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(b[at + i])); };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

bool sealedAt(int pixels, std::size_t bytes) {
  struct stat st {};
  const int seals = ::fcntl(pixels, F_GET_SEALS);
  return ::fstat(pixels, &st) == 0 && std::size_t(st.st_size) == bytes &&
         seals == (F_SEAL_GROW | F_SEAL_SHRINK) && ::ftruncate(pixels, off_t(bytes) * 2) != 0;
}

// As much of bytes as the memfd holds, then sealed against writing, as a decoder leaves its pixels.
void fill(int pixels, std::size_t bytes) {
  struct stat st {};
  if (::fstat(pixels, &st) != 0) return;
  bytes = std::min(bytes, std::size_t(st.st_size));
  if (bytes == 0) return;
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, pixels, 0);
  if (mapped == MAP_FAILED) return;
  auto* p = static_cast<std::uint8_t*>(mapped);
  for (std::size_t i = 0; i + 3 < bytes; i += 4) p[i] = 10, p[i + 1] = 20, p[i + 2] = 30, p[i + 3] = 255;
  ::munmap(mapped, bytes);
  (void)::fcntl(pixels, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SEAL);
}

// Whether the file tells the helper to die here, the first time it is handed it.
bool diesHere(const std::string& file, int source, const char* when) {
  if (file.find(when) == std::string::npos) return false;
  char path[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(source)).c_str(), path, sizeof path - 1);
  if (n <= 0) return false;
  const std::string died = std::string(path, std::size_t(n)) + ".died";
  const int marker = ::open(died.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (marker < 0) return false;
  ::close(marker);
  return true;
}

// Says it heard the program's word that the job socket hung up, and nothing after: the report
// socket is kept open and silent.
void hearTheHangUpAndTellNothing(int job, int report) {
  (void)::dup(report);  // kept open: its end would tell the program the helper has gone
  ::close(job);
  ProgramRecord word;
  const bool told = ::recv(report, &word, sizeof word, 0) == ssize_t(sizeof word);
  if (!told || word.kind != ProgramRecordKind::JobHungUp) return;
  const ReportRecord heard{.kind = ReportRecordKind::HangUpHeard};
  tell(report, &heard, sizeof heard);
}

void answer(const LaunchRecord& launch, const std::string& file, int pixels, int job, int report) {
  if (file.find("hang up, then nothing") != std::string::npos) return hearTheHangUpAndTellNothing(job, report);
  if (file.size() < 24) return;
  const int width = int(be32(file, 16)), height = int(be32(file, 20));
  const Fit fit = fitSize(width, height, launch.fitSide);
  JobRecord record{.kind = JobRecordKind::Answer, .width = fit.width, .height = fit.height, .fullWidth = width,
                   .fullHeight = height};
  const std::size_t told = file.rfind("answer ");
  if (told != std::string::npos) {
    std::sscanf(file.c_str() + told, "answer %d %d %d %d", &record.width, &record.height, &record.fullWidth,
                &record.fullHeight);
    const std::size_t bytes = std::size_t(record.width) * std::size_t(record.height) * 4;
    (void)::ftruncate(pixels, off_t(bytes));
    fill(pixels, bytes);
  } else if (const std::size_t bytes = std::size_t(fit.width) * std::size_t(fit.height) * 4; sealedAt(pixels, bytes)) {
    fill(pixels, bytes);
  } else {
    const ReportRecord end{.kind = ReportRecordKind::Ended, .status = 3 << 8};
    tell(report, &end, sizeof end);
    return;
  }
  tell(job, &record, sizeof record);
}

}  // namespace

int main() {
  const int control = kControlDescriptor;
  const ControlRecord ready{ControlRecordKind::Ready}, accepted{ControlRecordKind::Accepted};
  tell(control, &ready, sizeof ready);
  for (;;) {
    LaunchRecord launch;
    int fds[4];
    if (!receive(control, launch, fds)) return EXIT_SUCCESS;
    const std::string file = contents(fds[0]);
    if (diesHere(file, fds[0], "die before taking")) return EXIT_FAILURE;
    tell(control, &accepted, sizeof accepted);
    if (diesHere(file, fds[0], "die after taking")) return EXIT_FAILURE;
    answer(launch, file, fds[1], fds[2], fds[3]);
    // As tamlivo-decode closes a report socket: what the program said on it is read first, or the
    // program's end would be reset before it read the report.
    ::shutdown(fds[3], SHUT_RD);
    for (char unread; ::recv(fds[3], &unread, 1, MSG_DONTWAIT) > 0;) {
    }
    for (const int fd : fds) ::close(fd);
  }
}
