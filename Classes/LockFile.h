#pragma once
// A lock file held with flock(2) while the object holds it. The kernel lets go of it when its
// holder ends, however it ends, so whether a process holds the file is asked of the kernel, never
// read from the file: one that no process holds is free whatever it contains (nothing, half a
// line after a power cut, the id of a process that has ended or of an unrelated one since).
//
// It is written as QLockFile writes its own (pid, application, host, machine and boot ids, a line
// each), which also holds flock on the file: an older Tamlivo, which takes the lock with QLockFile,
// and this class each see the other's lock held. Main thread only.

#include <string>

class LockFile {
 public:
  enum class State {
    Held,           // this object holds it
    HeldElsewhere,  // a live process holds it
    Unusable,       // it cannot be taken nor judged: error() says why
  };

  LockFile() = default;
  ~LockFile() { release(); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Takes the lock file at path, made when missing and taken over when no process holds it.
  State take(const std::string& path);
  // Lets go of it and removes the file, where it is still the one taken.
  void release();
  bool held() const { return m_fd >= 0; }
  // The errno of the last take that found the file Unusable.
  int error() const { return m_error; }

 private:
  std::string m_path;
  int m_fd = -1;
  int m_error = 0;
};
