#include "InstanceLock.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "HandOverAddress.h"
#include "LockFile.h"
#include "docapi.h"

namespace {

// How long a later start waits for the running one to listen, and for it to take a message.
constexpr int kClientWaitMs = 2000;
constexpr int kRetryMs = 100;
// A later start that connects but never finishes its message is dropped.
constexpr int kReceiveTimeoutMs = 5000;
// Nanoseconds since boot for 31 years; more digits could overflow.
constexpr int kMaxTimeDigits = 18;

bool sendAll(int fd, const QByteArray& message) {
  for (qsizetype sent = 0; sent < message.size();) {
    const ssize_t n = ::send(fd, message.constData() + sent, std::size_t(message.size() - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

// The message fits in the socket's buffer; a holder that never reads it cannot keep this start.
void limitSending(int fd) {
  const timeval timeout = {kClientWaitMs / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// A connection to the address once something listens there: its holder may have bound it a moment
// ago and be deciding still. -1 with errno when nothing answers in time.
int connectWhenListening(const HandOverAddress& address) {
  for (int waited = 0;; waited += kRetryMs) {
    const int fd = address.connect();
    if (fd >= 0 || (errno != ECONNREFUSED && errno != ENOENT) || waited >= kClientWaitMs) return fd;
    ::usleep(kRetryMs * 1000);
  }
}

}  // namespace

struct InstanceLock::Place {
  explicit Place(const QByteArray& name) : address(name) {}

  HandOverAddress address;
  LockFile lockFile;  // beside a socket file: what guards it
  int socket = -1;    // bound here; listening once decided, until listen() hands it to server
  QLocalServer server;

  bool listens() const { return socket >= 0 || server.isListening(); }
  bool owned() const { return listens() || lockFile.held(); }

  // A start after this one must find the place free.
  void letGo() {
    const bool madeSocketFile = listens() && !address.isAbstract();
    server.close();
    if (socket >= 0) ::close(socket);
    socket = -1;
    // Before the lock goes: a socket file removed after it could be the next holder's.
    if (madeSocketFile) ::unlink(address.shown().c_str());
    lockFile.release();
  }
};

InstanceLock::InstanceLock(const QString& cachesFolder, const std::string& workingDocument, Guards guards) {
  if (cachesFolder.isEmpty()) {
    std::fprintf(stderr, "tamlivo: no Caches folder; running without the single-instance lock\n");
    return;
  }
  if (guards == Guards::All) takeName(cachesFolder);
  if (m_state != State::HeldElsewhere) takeLockFile(cachesFolder);
  if (m_state == State::HeldElsewhere) return;
  if (!workingDocument.empty() && Doc_FileHeldElsewhere(workingDocument.c_str()) == 1) {
    std::fprintf(stderr, "tamlivo: another program holds the working document %s\n", workingDocument.c_str());
    yieldTo(nullptr);
    return;
  }
  for (const auto& place : m_places) {
    if (place->socket >= 0 && ::listen(place->socket, SOMAXCONN) != 0) {
      std::fprintf(stderr, "tamlivo: cannot listen on %s: %s\n", place->address.shown().c_str(), std::strerror(errno));
    }
  }
  if (std::none_of(m_places.begin(), m_places.end(), [](const auto& place) { return place->owned(); })) {
    std::fprintf(stderr, "tamlivo: running without the single-instance lock\n");
    return;
  }
  m_state = State::Owner;
  if (QCoreApplication::instance()) listen();
}

InstanceLock::~InstanceLock() {
  if (m_connection >= 0) ::close(m_connection);
  for (const auto& place : m_places) place->letGo();
}

QByteArray InstanceLock::nameOf(const QString& cachesFolder) {
  const QByteArray folder = QFile::encodeName(QDir::cleanPath(cachesFolder));
  const QByteArray key = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).left(8).toHex();
  return QByteArray(1, '\0') + "tamlivo." + QByteArray::number(::geteuid()) + "." + key;
}

void InstanceLock::takeName(const QString& cachesFolder) {
  auto place = std::make_unique<Place>(nameOf(cachesFolder));
  const std::string shown = place->address.shown();
  for (int waited = 0;; waited += kRetryMs) {
    place->socket = place->address.bind();
    if (place->socket >= 0) break;
    if (errno != EADDRINUSE) {
      std::fprintf(stderr, "tamlivo: cannot take the name %s: %s\n", shown.c_str(), std::strerror(errno));
      return;
    }
    if (const int fd = place->address.connect(); fd >= 0) {
      if (!HandOverAddress::peerIsThisUser(fd)) {
        ::close(fd);
        std::fprintf(stderr, "tamlivo: another user's program holds the name %s; nothing is handed to it\n",
                     shown.c_str());
        return;
      }
      limitSending(fd);
      m_connection = fd;
      m_places.push_back(std::move(place));
      yieldTo(m_places.back().get());
      return;
    }
    // Bound and not listening: a start deciding, or one that gave the name up this moment.
    if (errno != ECONNREFUSED || waited >= kClientWaitMs) {
      std::fprintf(stderr, "tamlivo: no program answers on the name %s: %s\n", shown.c_str(), std::strerror(errno));
      return;
    }
    ::usleep(kRetryMs * 1000);
  }
  m_places.push_back(std::move(place));
}

void InstanceLock::takeLockFile(const QString& cachesFolder) {
  const QDir folder(cachesFolder);
  auto place = std::make_unique<Place>(QFile::encodeName(folder.filePath(QStringLiteral("tamlivo.socket"))));
  const std::string lockPath = QFile::encodeName(folder.filePath(QStringLiteral("tamlivo.lock"))).toStdString();
  switch (place->lockFile.take(lockPath)) {
    case LockFile::State::Held:
      // Only the lock holder gets here, so a socket file left behind is a dead instance's.
      ::unlink(place->address.shown().c_str());
      place->socket = place->address.bind();
      if (place->socket < 0) {
        std::fprintf(stderr, "tamlivo: cannot listen on %s: %s\n", place->address.shown().c_str(),
                     std::strerror(errno));
      }
      m_places.push_back(std::move(place));
      return;
    case LockFile::State::HeldElsewhere:
      m_places.push_back(std::move(place));
      yieldTo(m_places.back().get());
      return;
    case LockFile::State::Unusable:
      std::fprintf(stderr, "tamlivo: cannot take the lock file %s: %s\n", lockPath.c_str(),
                   std::strerror(place->lockFile.error()));
      return;
  }
}

void InstanceLock::yieldTo(Place* place) {
  // A start after this one must not find what this one took and wait for it in vain.
  for (const auto& taken : m_places) taken->letGo();
  m_heldAt = place;
  m_state = State::HeldElsewhere;
}

bool InstanceLock::isListening() const {
  return m_state == State::Owner && std::all_of(m_places.begin(), m_places.end(), [](const auto& place) {
           return !place->listens() || place->server.isListening();
         });
}

void InstanceLock::listen() {
  if (m_state != State::Owner) return;
  for (const auto& place : m_places) {
    Place& p = *place;
    if (p.socket < 0 || p.server.isListening()) continue;
    if (!p.server.listen(qintptr(p.socket))) {
      std::fprintf(stderr, "tamlivo: cannot listen on %s: %s\n", p.address.shown().c_str(),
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
    if (!HandOverAddress::peerIsThisUser(int(socket->socketDescriptor()))) {
      std::fprintf(stderr, "tamlivo: dropped a connection from another user's program on %s\n",
                   place.address.shown().c_str());
      socket->abort();
      socket->deleteLater();
      continue;
    }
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
  if (!m_heldAt) return false;
  const QByteArray message = encode(request);
  // The connection that found the running one first; a new one when that has been dropped since.
  if (const int kept = std::exchange(m_connection, -1); kept >= 0) {
    const bool sent = sendAll(kept, message);
    ::close(kept);
    if (sent) return true;
  }
  const int fd = connectWhenListening(m_heldAt->address);
  if (fd < 0) return false;
  if (!HandOverAddress::peerIsThisUser(fd)) {
    std::fprintf(stderr, "tamlivo: another user's program listens on %s; nothing is handed to it\n",
                 m_heldAt->address.shown().c_str());
    ::close(fd);
    return false;
  }
  limitSending(fd);
  // No paths make an empty message: the connection alone raises the running one's window.
  const bool sent = sendAll(fd, message);
  ::close(fd);
  return sent;
}
