#pragma once
// One running Tamlivo per user. The first start takes the lock file "tamlivo.lock" in a folder
// (Caches) and listens beside it on the local socket "tamlivo.socket", user access only; a later
// start finds the lock taken and forwards its command-line paths over the socket instead of
// opening a second window, which would share the first one's working document.
//
// A lock left by a dead process is taken over. When the lock cannot be written or the server
// cannot listen, one line goes to stderr and the program runs unguarded. Paths travel as the
// system's bytes, which need not be UTF-8. A forwarded message is outside input: more than 64 KiB,
// more than 100 paths or a path that is not absolute drops it with one line on stderr. Main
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

  static constexpr qint64 kMaxMessageBytes = 64 * 1024;
  static constexpr int kMaxPaths = 100;

  // Tries the lock in the folder; "" runs unguarded.
  explicit InstanceLock(const QString& folder);
  ~InstanceLock() override;

  State state() const { return m_state; }
  bool isListening() const { return m_server.isListening(); }

  // A later start: hands the paths to the lock holder; false when it cannot be reached.
  bool forward(const QByteArrayList& paths) const;

  // The wire format: each path's bytes followed by a NUL byte. Decoding fails (false) on a
  // message above the limits or with a relative path.
  static QByteArray encode(const QByteArrayList& paths);
  static bool decode(const QByteArray& message, QByteArrayList* paths);

 signals:
  // A later start forwarded these paths (possibly none).
  void filesReceived(const QByteArrayList& paths);

 private:
  void listen();
  void accept();
  void receive(const QByteArray& message);

  QString m_socketPath;
  QLockFile m_lock;
  QLocalServer m_server;
  State m_state = State::Unguarded;
};
