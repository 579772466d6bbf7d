#pragma once
// Where a running Tamlivo listens for the files of later starts: a name in the abstract socket
// namespace (which no file backs, so nothing removed from a folder takes it away) or a socket file.
// An abstract name has no permissions: anyone may bind or connect to it, so each end asks the
// kernel who the other is (SO_PEERCRED) and deals only with its own user.

#include <sys/socket.h>
#include <sys/un.h>

#include <QByteArray>
#include <string>

class HandOverAddress {
 public:
  // name: a socket file's path, or, led by a NUL byte, an abstract name. Invalid when empty or
  // too long for a socket address.
  explicit HandOverAddress(const QByteArray& name);

  bool isValid() const { return m_length > 0; }
  bool isAbstract() const { return m_address.sun_path[0] == '\0'; }
  // For messages: the path, or "@" and the abstract name.
  std::string shown() const;

  // A new socket bound to the address but not yet listening, so that a later start that finds it
  // bound waits until its holder has decided to keep it; -1 with errno when it cannot be bound
  // (EADDRINUSE: another socket has it). A socket file gets the socket's own mode, 0600.
  int bind() const;
  // A socket connected to the address; -1 with errno. ECONNREFUSED: bound, not listening.
  int connect() const;

  // Whether the process at the other end of a connected socket runs as this process's user.
  static bool peerIsThisUser(int fd);

 private:
  sockaddr_un m_address{};
  socklen_t m_length = 0;
};
