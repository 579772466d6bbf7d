#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSysInfo>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kClientWaitMs = 2000;
// A later start that connects but never finishes its message is dropped.
constexpr int kReceiveTimeoutMs = 5000;
// Nanoseconds since boot for 31 years; more digits could overflow.
constexpr int kMaxTimeDigits = 18;

// "tamlivo." and a key of the Caches folder: one runtime folder serves programs of several
// (another HOME, another XDG_CACHE_HOME), each its own instance. The folder as the system finds
// it, so that two spellings of one folder meet.
QString runtimeName(const QString& cachesFolder) {
  const QString canonical = QFileInfo(cachesFolder).canonicalFilePath();
  const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? cachesFolder : canonical),
                                                   QCryptographicHash::Sha256);
  return QStringLiteral("tamlivo.") + QString::fromLatin1(hash.left(8).toHex());
}

// The socket's address; false when the path does not fit in one.
bool addressOf(const QString& path, sockaddr_un* address) {
  const QByteArray name = QFile::encodeName(path);
  *address = {};
  address->sun_family = AF_UNIX;
  if (name.isEmpty() || std::size_t(name.size()) >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, name.constData(), std::size_t(name.size()));
  return true;
}

bool sendAll(int fd, const QByteArray& message) {
  for (qsizetype sent = 0; sent < message.size();) {
    const ssize_t n = ::send(fd, message.constData() + sent, std::size_t(message.size() - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

}  // namespace

struct InstanceLock::Place {
  Place(const QString& folder, const QString& name)
      : socketPath(QDir(folder).filePath(name + QStringLiteral(".socket"))),
        lock(QDir(folder).filePath(name + QStringLiteral(".lock"))),
        folder(folder) {}

  QString socketPath;
  QLockFile lock;
  QString folder;
  bool owned = false;
  int socket = -1;  // listening, until listen() hands it to server
  QLocalServer server;
};

InstanceLock::InstanceLock(const QString& cachesFolder, const QString& runtimeFolder) {
  if (cachesFolder.isEmpty()) {
    std::fprintf(stderr, "tamlivo: no Caches folder; running without the single-instance lock\n");
    return;
  }
  if (!runtimeFolder.isEmpty()) m_places.push_back(std::make_unique<Place>(runtimeFolder, runtimeName(cachesFolder)));
  m_places.push_back(std::make_unique<Place>(cachesFolder, QStringLiteral("tamlivo")));
  for (const auto& place : m_places) {
    const State state = take(*place);
    place->owned = state == State::Owner;
    if (state != State::HeldElsewhere) continue;
    // Another start now must not find this one's lock and wait for a socket it never opens.
    for (const auto& taken : m_places) {
      if (taken->owned) taken->lock.unlock();
      taken->owned = false;
    }
    m_heldAt = place.get();
    m_state = State::HeldElsewhere;
    return;
  }
  if (std::none_of(m_places.begin(), m_places.end(), [](const auto& place) { return place->owned; })) {
    std::fprintf(stderr, "tamlivo: running without the single-instance lock\n");
    return;
  }
  m_state = State::Owner;
  for (const auto& place : m_places) {
    if (place->owned) openSocket(*place);
  }
  if (QCoreApplication::instance()) listen();
}

InstanceLock::~InstanceLock() {
  for (const auto& place : m_places) {
    if (!place->owned) continue;
    place->server.close();
    if (place->socket >= 0) {
      ::close(place->socket);
      ::unlink(QFile::encodeName(place->socketPath).constData());
    }
    place->lock.unlock();
  }
}

InstanceLock::State InstanceLock::take(Place& place) {
  // A live holder's lock never goes stale by age, only when its process has died.
  place.lock.setStaleLockTime(0);
  if (place.lock.tryLock(0)) return State::Owner;
  if (place.lock.error() != QLockFile::LockFailedError) {
    std::fprintf(stderr, "tamlivo: cannot write the lock file %s\n", qPrintable(place.lock.fileName()));
    return State::Unguarded;
  }
  if (const int why = stuckStaleLock(place); why != 0) {
    // No one holds it, and no one can take it: a start that took it for held would say so
    // and end, every time, while nothing runs.
    std::fprintf(stderr, "tamlivo: the lock file %s, left by a program that has ended, cannot be taken over: %s\n",
                 qPrintable(place.lock.fileName()), std::strerror(why));
    return State::Unguarded;
  }
  return State::HeldElsewhere;
}

int InstanceLock::stuckStaleLock(const Place& place) {
  qint64 pid = 0;
  QString host, application;
  if (place.lock.getLockInfo(&pid, &host, &application)) {
    // Another machine's process cannot be judged from here.
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) return 0;
    if (pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM)) return 0;
  }
  // A writable folder: another start is taking it over this moment.
  return ::faccessat(AT_FDCWD, QFile::encodeName(place.folder).constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

bool InstanceLock::isListening() const {
  return m_state == State::Owner && std::all_of(m_places.begin(), m_places.end(), [](const auto& place) {
           return !place->owned || place->server.isListening();
         });
}

void InstanceLock::openSocket(Place& place) {
  sockaddr_un address;
  const auto fail = [&](const char* why) {
    std::fprintf(stderr, "tamlivo: cannot listen on %s: %s\n", qPrintable(place.socketPath), why);
    if (place.socket >= 0) ::close(place.socket);
    place.socket = -1;
  };
  if (!addressOf(place.socketPath, &address)) return fail("the path is too long for a socket");
  // Only the lock holder gets here, so a socket file left behind is a dead instance's.
  ::unlink(address.sun_path);
  place.socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Linux gives the socket's file the socket's own mode: no moment in which others may connect.
  if (place.socket < 0 || ::fchmod(place.socket, 0600) != 0 ||
      ::bind(place.socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(place.socket, SOMAXCONN) != 0) {
    fail(std::strerror(errno));
  }
}

void InstanceLock::listen() {
  for (const auto& place : m_places) {
    Place& p = *place;
    if (p.socket < 0 || p.server.isListening()) continue;
    if (!p.server.listen(qintptr(p.socket))) {
      std::fprintf(stderr, "tamlivo: cannot listen on %s: %s\n", qPrintable(p.socketPath),
                   qPrintable(p.server.errorString()));
      continue;
    }
    p.socket = -1;
    connect(&p.server, &QLocalServer::newConnection, this, [this, &p] { accept(p); });
  }
}

void InstanceLock::accept(Place& place) {
  while (QLocalSocket* socket = place.server.nextPendingConnection()) {
    socket->setParent(this);
    auto message = std::make_shared<QByteArray>();
    // Past the limit the rest is read and thrown away: one byte too many already fails decoding.
    auto read = [socket, message] {
      const QByteArray chunk = socket->readAll();
      if (message->size() <= kMaxMessageBytes) message->append(chunk.left(kMaxMessageBytes + 1 - message->size()));
    };
    connect(socket, &QLocalSocket::readyRead, socket, read);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, message, read] {
      read();
      receive(*message);
      socket->deleteLater();
    });
    QTimer::singleShot(kReceiveTimeoutMs, socket, &QLocalSocket::abort);
  }
}

void InstanceLock::receive(const QByteArray& message) {
  Request request;
  if (decode(message, &request)) {
    emit filesReceived(request.paths, request.askedAt);
  } else {
    std::fprintf(stderr,
                 "tamlivo: dropped a forwarded message: over 64 KiB or 100 paths, no time of asking, or not absolute "
                 "paths\n");
  }
}

qint64 InstanceLock::startTime() {
  // Field 22 of the process's status line, in clock ticks since boot; the command's name before
  // it is in parentheses and may hold anything.
  std::ifstream in("/proc/self/stat");
  std::string line;
  std::getline(in, line);
  const std::size_t name = line.rfind(')');
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  if (name != std::string::npos && ticksPerSecond > 0) {
    // The blank before field 3, then before each next one.
    std::size_t at = name + 1;
    for (int field = 3; field < 22 && at != std::string::npos; ++field) at = line.find(' ', at + 1);
    if (at != std::string::npos) {
      const qint64 ticks = std::strtoll(line.c_str() + at + 1, nullptr, 10);
      if (ticks > 0) return ticks * (1'000'000'000 / ticksPerSecond);
    }
  }
  timespec now = {};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QByteArray InstanceLock::encode(const Request& request) {
  if (request.paths.isEmpty()) return {};
  QByteArray message = '@' + QByteArray::number(request.askedAt);
  message += '\0';
  for (const QByteArray& path : request.paths) {
    message += path;
    message += '\0';
  }
  return message;
}

bool InstanceLock::decode(const QByteArray& message, Request* request) {
  *request = {};
  if (message.isEmpty()) return true;
  if (message.size() > kMaxMessageBytes || !message.endsWith('\0')) return false;
  const qsizetype timeEnd = message.indexOf('\0');
  const QByteArray time = message.mid(1, timeEnd - 1);
  if (message[0] != '@' || time.isEmpty() || time.size() > kMaxTimeDigits ||
      !std::all_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  Request decoded;
  decoded.askedAt = time.toLongLong();
  for (qsizetype start = timeEnd + 1; start < message.size();) {
    const qsizetype end = message.indexOf('\0', start);
    const QByteArray path = message.mid(start, end - start);
    if (decoded.paths.size() == kMaxPaths || !path.startsWith('/')) return false;
    decoded.paths.append(path);
    start = end + 1;
  }
  *request = std::move(decoded);
  return true;
}

bool InstanceLock::forward(const Request& request) const {
  sockaddr_un address;
  if (!m_heldAt || !addressOf(m_heldAt->socketPath, &address)) return false;
  int fd = -1;
  // The holder may have taken the lock a moment ago and not be listening yet.
  for (int waited = 0;; waited += 100) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    ::close(fd);
    if (waited >= kClientWaitMs) return false;
    ::usleep(100'000);
  }
  // The message fits in the socket's buffer; a holder that never reads it cannot keep this start.
  const timeval timeout = {kClientWaitMs / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  // No paths make an empty message: the connection alone raises the holder's window.
  const bool sent = sendAll(fd, encode(request));
  ::close(fd);
  return sent;
}
