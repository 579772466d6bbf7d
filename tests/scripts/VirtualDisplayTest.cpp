// The virtual display that `make test` starts is shared by test programs that come and go. An X
// server that resets when its last client leaves drops every connection still in its setup at
// that moment: a test program starting just then fails with "could not connect to display".
// Run by scripts/with-xvfb on a display of its own, so that this program is its only client.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

int connectToDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] != ':') return -1;
  std::string path = "/tmp/.X11-unix/X" + std::string(display + 1);
  path = path.substr(0, path.find('.', path.rfind('X')));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool readAll(int fd, void* data, size_t size) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (size > 0) {
    ssize_t got = ::recv(fd, bytes, size, 0);
    if (got <= 0) return false;
    bytes += got;
    size -= size_t(got);
  }
  return true;
}

bool writeAll(int fd, const void* data, size_t size) {
  return ::send(fd, data, size, MSG_NOSIGNAL) == ssize_t(size);
}

// The connection setup of the core protocol, little-endian and without authorisation. True once
// the server has accepted it; the whole reply is read, so that requests can follow.
bool completeSetup(int fd) {
  const std::array<uint8_t, 12> request{'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::array<uint8_t, 8> head{};
  if (!writeAll(fd, request.data(), request.size()) || !readAll(fd, head.data(), head.size()))
    return false;
  std::string rest(size_t(head[6] | head[7] << 8) * 4, '\0');
  return head[0] == 1 && readAll(fd, rest.data(), rest.size());
}

// GetInputFocus: a request with a reply, so the server has run everything before it.
bool roundTrip(int fd) {
  const std::array<uint8_t, 4> request{43, 0, 1, 0};
  std::array<uint8_t, 32> reply{};
  return writeAll(fd, request.data(), request.size()) && readAll(fd, reply.data(), reply.size());
}

}  // namespace

TEST(VirtualDisplay, AProgramStillConnectingWhenTheLastLeavesIsServed) {
  int last = connectToDisplay();
  ASSERT_GE(last, 0) << "no display";
  ASSERT_TRUE(completeSetup(last));

  int starting = connectToDisplay();
  ASSERT_GE(starting, 0);
  // The server accepts the new connection before it answers the running client's next request.
  ASSERT_TRUE(roundTrip(last));
  ASSERT_TRUE(roundTrip(last));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  ::close(last);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(completeSetup(starting)) << "the display dropped a connection in its setup";
  ::close(starting);
}
