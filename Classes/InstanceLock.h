#pragma once
// Whether a start of Tamlivo runs or hands its files to a running one: the whole rule is here, and
// nothing else decides it. One Tamlivo runs per user and Caches folder, since two would share one
// working document. A start asks, in this order:
//
// 1. The name "tamlivo.<uid>.<key>" in the abstract socket namespace, the key naming the Caches
//    folder as it is configured, not where its links lead (a link removed keeps the name). The
//    start that binds it owns it, and the kernel frees it with its holder however that ends: no
//    cache cleaner, runtime folder, leftover file or power cut bears on it. A start that finds it
//    bound by a process of this user hands its files over to that process. One bound by another
//    user, or that nobody answers on, is never handed to: one line on stderr, and on to 2 and 3.
// 2. The lock file "tamlivo.lock" in the Caches folder, which an older Tamlivo takes, and which
//    another spelling of the folder or another network namespace meets: a live process that holds
//    it gets the files through "tamlivo.socket" beside it. A lock file that no process holds (empty,
//    cut short, unreadable, naming an ended or unrelated process) is taken over (LockFile).
// 3. The working document: claimed by another program although neither of the above found one, it
//    is held by a Tamlivo that cannot be reached from here: the start is HeldElsewhere, and its
//    forward fails ("Tamlivo is already running.").
// Otherwise the start owns what it took and listens there; when it could take nothing it runs
// unguarded, with one line on stderr. A start that hands over holds nothing of it any more.
//
// Only this user is heard and handed to: each end of a connection checks the other's uid. A
// forwarded message is outside input all the same: more than 64 KiB, more than 100 paths, a path
// that is not absolute or no time of asking drops it with one line on stderr. Paths travel as the
// system's bytes, which need not be UTF-8, with the time they were asked.
//
// No application object is needed, so that a start decides and hands its files over before it
// builds the window system: the owner listens from the moment it decides, and requests wait in
// the system until listen() takes them into the event loop. Main thread only.

#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class InstanceLock : public QObject {
  Q_OBJECT

 public:
  enum class State {
    Owner,          // this process holds the name, the lock file, or both
    Unguarded,      // neither could be taken: this process runs without them
    HeldElsewhere,  // another live process runs on this Caches folder
  };

  // What a start takes: the name and the lock file, or the lock file alone, as an older Tamlivo.
  enum class Guards { All, LockFileOnly };

  // Files asked to be opened, and when: nanoseconds since the machine booted (startTime).
  struct Request {
    qint64 askedAt = 0;
    QByteArrayList paths;
  };

  static constexpr qint64 kMaxMessageBytes = 64 * 1024;
  static constexpr int kMaxPaths = 100;

  // Decides for a start on the Caches folder whose working document is workingDocument ("" for
  // none to ask about; a Caches folder of "" runs unguarded). The owner listens at once, and takes
  // requests in when an application object exists.
  InstanceLock(const QString& cachesFolder, const std::string& workingDocument, Guards guards = Guards::All);
  // The lock file of the folder alone, as an older Tamlivo takes it.
  explicit InstanceLock(const QString& folder) : InstanceLock(folder, {}, Guards::LockFileOnly) {}
  ~InstanceLock() override;

  State state() const { return m_state; }
  // Requests are taken into the event loop and filesReceived is emitted.
  bool isListening() const;
  // The owner's requests reach the event loop from now on; needs the application object.
  void listen();

  // A later start: hands the request to the running one; false when it cannot be reached.
  bool forward(const Request& request) const;

  // The abstract socket name of this user's Tamlivo on the Caches folder, its leading NUL included.
  static QByteArray nameOf(const QString& cachesFolder);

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
  // An address this process listens on or hands over to, with the lock file that guards a
  // socket file.
  struct Place;

  void takeName(const QString& cachesFolder);
  void takeLockFile(const QString& cachesFolder);
  // From now on HeldElsewhere, reached at place (null: not at all); lets go of what it took.
  void yieldTo(Place* place);
  void accept(Place& place);
  void receive(const QByteArray& message);

  std::vector<std::unique_ptr<Place>> m_places;
  Place* m_heldAt = nullptr;  // where the running one listens, in HeldElsewhere
  // The connection that found the name's holder, kept for the first forward.
  mutable int m_connection = -1;
  State m_state = State::Unguarded;
};
