#include "FileNames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <memory>

namespace {

bool exists(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0;
}

// The one entry of folder whose decoded name is name; empty when none or several are.
QByteArray entryShownAs(const QByteArray& folder, const QString& name) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.isEmpty() ? "." : folder.constData()), ::closedir);
  if (!dir) return {};
  QByteArray found;
  int matches = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const QByteArray bytes(entry->d_name);
    if (QFile::decodeName(bytes) == name && ++matches == 1) found = bytes;
  }
  return matches == 1 ? found : QByteArray();
}

}  // namespace

QByteArray FileNames::absolute(const QByteArray& path) {
  if (path.startsWith('/')) return path;
  // The current folder's own bytes: its name may not be UTF-8 either.
  const std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), ::free);
  if (!cwd) return path;
  QByteArray folder(cwd.get());
  if (!folder.endsWith('/')) folder += '/';
  return path.isEmpty() ? folder : folder + path;
}

QByteArray FileNames::ofShownName(const QString& path) {
  const QByteArray encoded = QFile::encodeName(path);
  if (encoded.isEmpty() || exists(encoded)) return encoded;
  QByteArray mapped = path.startsWith('/') ? QByteArray("/") : QByteArray();
  for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
    QByteArray bytes = QFile::encodeName(part);
    // Only a name holding U+FFFD can be a lossy decoding.
    if (part.contains(QChar::ReplacementCharacter)) {
      const QByteArray entry = entryShownAs(mapped, part);
      if (entry.isEmpty()) return encoded;
      bytes = entry;
    }
    if (!mapped.isEmpty() && !mapped.endsWith('/')) mapped += '/';
    mapped += bytes;
  }
  return exists(mapped) ? mapped : encoded;
}
