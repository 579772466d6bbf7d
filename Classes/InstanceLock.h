#pragma once
// One running Tamlivo per user and Caches folder. The first start takes the lock file
// "tamlivo.<key>.lock" in the user's runtime folder, the key naming the Caches folder, and the
// lock file "tamlivo.lock" in the Caches folder, and listens beside each on a local socket
// ("tamlivo.<key>.socket", "tamlivo.socket"), user access only; a later start finds a lock taken
// and forwards its command-line paths over the socket beside it instead of opening a second
// window, which would share the first one's working document. The runtime folder's lock outlives
// a cache cleaner that removes the Caches folder under a running program; the one in the Caches
// folder is what an older Tamlivo looks for, and what a start with another runtime folder on the
// same Caches folder finds.
//
// Both need no application object, so a start can take the lock or hand its files over before it
// builds the window system: the owner listens from the moment it holds the lock, and requests
// wait in the system until listen() takes them into the event loop.
//
// A lock left by a dead process is taken over. A lock that cannot be written (nor, left by a
// process that has ended, taken over) is left out, with one line on stderr; when neither can be
// taken, or the server cannot listen, the program runs unguarded. Paths travel as the system's
// bytes, which need not be UTF-8, with the time they were asked. A forwarded message is outside
// input: more than 64 KiB, more than 100 paths, a path that is not absolute or no time of asking
// drops it with one line on stderr. Main thread only.

#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class InstanceLock : public QObject {
  Q_OBJECT

 public:
  enum class State {
    Owner,          // this process holds the locks that could be written
    Unguarded,      // no lock could be written: this process runs without one
    HeldElsewhere,  // another live process holds one
  };

  // Files asked to be opened, and when: nanoseconds since the machine booted (startTime).
  struct Request {
    qint64 askedAt = 0;
    QByteArrayList paths;
  };

  static constexpr qint64 kMaxMessageBytes = 64 * 1024;
  static constexpr int kMaxPaths = 100;

  // Tries the locks of the Caches folder, in runtimeFolder too unless that is "" (a Caches folder
  // of "" runs unguarded). The owner listens at once, and takes requests in when an application
  // object exists.
  InstanceLock(const QString& cachesFolder, const QString& runtimeFolder);
  // The lock of the folder alone, as an older Tamlivo takes it.
  explicit InstanceLock(const QString& folder) : InstanceLock(folder, QString()) {}
  ~InstanceLock() override;

  State state() const { return m_state; }
  // Requests are taken into the event loop and filesReceived is emitted.
  bool isListening() const;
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
  // One lock file and the socket beside it.
  struct Place;

  // Takes the place's lock: Owner, Unguarded when it cannot be written (nor taken over), or
  // HeldElsewhere.
  static State take(Place& place);
  // Why the place's lock that could not be taken, left by a process that has ended, cannot be
  // taken over either: the errno of writing in its folder. 0 when its holder may live or it can
  // be taken over.
  static int stuckStaleLock(const Place& place);
  void openSocket(Place& place);
  void accept(Place& place);
  void receive(const QByteArray& message);

  std::vector<std::unique_ptr<Place>> m_places;
  Place* m_heldAt = nullptr;  // the place a live process holds, in HeldElsewhere
  State m_state = State::Unguarded;
};
