#include "QtTestEnvironment.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>

namespace test {

QtTestEnvironment::QtTestEnvironment() {
  // Documents resolve to $HOME/Documents without a user-dirs file.
  const char* folders[][2] = {{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                              {"XDG_CACHE_HOME", "cache"},   {"HOME", "home"},
                              {"TMPDIR", "tmp"}};
  for (const auto& [var, sub] : folders) {
    std::filesystem::create_directories(m_dir / sub);
    setenv(var, (m_dir / sub).c_str(), 1);
  }
  // A runtime folder of its own: a start that holds the single-instance lock removes the working
  // folders of other programs in it, and other tests' programs run beside this one.
  std::filesystem::create_directories(m_dir / "runtime");
  std::filesystem::permissions(m_dir / "runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (m_dir / "runtime").c_str(), 1);
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path("config"));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path("config"));
}

QString QtTestEnvironment::path(const char* name) const {
  return QString::fromStdString((m_dir / name).string());
}

}  // namespace test
