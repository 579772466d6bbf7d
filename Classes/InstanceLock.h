#pragma once
// One running Tamlivo per user. The first start takes the lock file "tamlivo.lock" in a folder
// (Caches) and listens beside it on the local socket "tamlivo.socket", user access only; a later
// start finds the lock taken and forwards its command-line paths over the socket instead of
// opening a second window, which would share the first one's working document.
//
// Both need no application object, so a start can take the lock or hand its files over before it
// builds the window system: the owner listens from the moment it holds the lock, and requests
// wait in the system until listen() takes them into the event loop.
//
// A lock left by a dead process is taken over. When the lock cannot be written (nor, left by a
// process that has ended, taken over) or the server cannot listen, one line goes to stderr and the
// program runs unguarded. Paths travel as the system's bytes, which need not be UTF-8, with the
// time they were asked. A forwarded message is outside input: more than 64 KiB, more than 100
// paths, a path that is not absolute or no time of asking drops it with one line on stderr. Main
// thread only.

#include <QByteArrayList>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class InstanceLock : public QObject {
  Q_OBJECT

 public:
  enum class State {
    Owner,          // this process holds the lock
    Unguarded,      // the lock could not be written: this process runs without one
    HeldElsewhere,  // another live process holds it
  };

  // Files asked to be opened, and when: nanoseconds since the machine booted (startTime).
  struct Request {
    qint64 askedAt = 0;
    QByteArrayList paths;
  };

  static constexpr qint64 kMaxMessageBytes = 64 * 1024;
  static constexpr int kMaxPaths = 100;

  // Tries the lock in the folder; "" runs unguarded. The owner listens at once, and takes
  // requests in when an application object exists.
  explicit InstanceLock(const QString& folder);
  ~InstanceLock() override;

  State state() const { return m_state; }
  // Requests are taken into the event loop and filesReceived is emitted.
  bool isListening() const { return m_server.isListening(); }
  // The owner's requests reach the event loop from now on; needs the application object.
  void listen();

  // A later start: hands the request to the lock holder; false when it cannot be reached.
  bool forward(const Request& request) const;

  // When this process started, as nanoseconds since the machine booted: the moment its files were
  // asked for, before the libraries loaded (seconds, on a loaded machine). The same clock in every
  // process.
  static qint64 startTime();

  // The wire format: for files, "@" and the time of asking in decimal, then each path, each of
  // these followed by a NUL byte; nothing at all for none. Decoding fails (false) on a message
  // above the limits, without a time, or with a relative path.
  static QByteArray encode(const Request& request);
  static bool decode(const QByteArray& message, Request* request);

 signals:
  // A later start forwarded these paths (possibly none), asked at askedAt.
  void filesReceived(const QByteArrayList& paths, qint64 askedAt);

 private:
  // Why the lock that could not be taken, left by a process that has ended, cannot be taken over
  // either: the errno of writing in its folder. 0 when its holder may live or it can be taken over.
  int stuckStaleLock(const QString& folder) const;
  void openSocket();
  void accept();
  void receive(const QByteArray& message);

  QString m_socketPath;
  QLockFile m_lock;
  int m_socket = -1;  // listening, until listen() hands it to m_server
  QLocalServer m_server;
  State m_state = State::Unguarded;
};
