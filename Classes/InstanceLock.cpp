#include "InstanceLock.h"

#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

constexpr int kClientWaitMs = 2000;
// A later start that connects but never finishes its message is dropped.
constexpr int kReceiveTimeoutMs = 5000;

QString inFolder(const QString& folder, const char* name) {
  return folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromLatin1(name));
}

}  // namespace

InstanceLock::InstanceLock(const QString& folder)
    : m_socketPath(inFolder(folder, "tamlivo.socket")), m_lock(inFolder(folder, "tamlivo.lock")) {
  if (folder.isEmpty()) {
    std::fprintf(stderr, "tamlivo: no Caches folder; running without the single-instance lock\n");
    return;
  }
  // A live holder's lock never goes stale by age, only when its process has died.
  m_lock.setStaleLockTime(0);
  if (m_lock.tryLock(0)) {
    m_state = State::Owner;
    listen();
  } else if (m_lock.error() == QLockFile::LockFailedError) {
    m_state = State::HeldElsewhere;
  } else {
    std::fprintf(stderr, "tamlivo: cannot write the lock file %s; running without the single-instance lock\n",
                 qPrintable(m_lock.fileName()));
  }
}

InstanceLock::~InstanceLock() {
  if (m_state != State::Owner) return;
  m_server.close();
  m_lock.unlock();
}

void InstanceLock::listen() {
  // Only the lock holder gets here, so a socket file left behind is a dead instance's.
  QLocalServer::removeServer(m_socketPath);
  m_server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server.listen(m_socketPath)) {
    std::fprintf(stderr, "tamlivo: cannot listen on %s: %s\n", qPrintable(m_socketPath),
                 qPrintable(m_server.errorString()));
    return;
  }
  connect(&m_server, &QLocalServer::newConnection, this, &InstanceLock::accept);
}

void InstanceLock::accept() {
  while (QLocalSocket* socket = m_server.nextPendingConnection()) {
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
  QByteArrayList paths;
  if (decode(message, &paths)) {
    emit filesReceived(paths);
  } else {
    std::fprintf(stderr, "tamlivo: dropped a forwarded message: over 64 KiB or 100 paths, or not absolute paths\n");
  }
}

QByteArray InstanceLock::encode(const QByteArrayList& paths) {
  QByteArray message;
  for (const QByteArray& path : paths) {
    message += path;
    message += '\0';
  }
  return message;
}

bool InstanceLock::decode(const QByteArray& message, QByteArrayList* paths) {
  paths->clear();
  if (message.size() > kMaxMessageBytes) return false;
  if (!message.isEmpty() && !message.endsWith('\0')) return false;
  qsizetype start = 0;
  while (start < message.size()) {
    const qsizetype end = message.indexOf('\0', start);
    const QByteArray path = message.mid(start, end - start);
    if (paths->size() == kMaxPaths || !path.startsWith('/')) {
      paths->clear();
      return false;
    }
    paths->append(path);
    start = end + 1;
  }
  return true;
}

bool InstanceLock::forward(const QByteArrayList& paths) const {
  QLocalSocket socket;
  // The holder may have taken the lock a moment ago and not be listening yet.
  for (int waited = 0; waited < kClientWaitMs; waited += 100) {
    socket.connectToServer(m_socketPath);
    if (socket.waitForConnected(100)) break;
    socket.abort();
    QThread::msleep(100);
  }
  if (socket.state() != QLocalSocket::ConnectedState) return false;
  // No paths make an empty message: there is nothing to wait for, and the connection alone
  // raises the holder's window.
  const QByteArray message = encode(paths);
  if (!message.isEmpty()) {
    socket.write(message);
    if (!socket.waitForBytesWritten(kClientWaitMs)) return false;
  }
  socket.disconnectFromServer();
  return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(kClientWaitMs);
}
