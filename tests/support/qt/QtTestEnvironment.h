#pragma once
// For Qt tests: points QSettings and the XDG folders (the runtime folder too, mode 0700) at a
// private temporary folder, so that a test never reads or writes the user's settings, documents,
// caches or working folders. Create it before the QApplication and keep it for the process's life.

#include <QString>

#include "TempDir.h"

namespace test {

class QtTestEnvironment {
 public:
  QtTestEnvironment();
  const test::TempDir& dir() const { return m_dir; }
  QString path(const char* name) const;

 private:
  test::TempDir m_dir;
};

}  // namespace test
