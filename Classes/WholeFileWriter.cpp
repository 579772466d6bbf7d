#include "WholeFileWriter.h"

#include <unistd.h>

#include <cerrno>

WholeFileWriter::WholeFileWriter(const QString& path) : m_file(path) {}

bool WholeFileWriter::fail(const QString& reason) {
  if (m_error.isEmpty()) m_error = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
  m_file.cancelWriting();
  return false;
}

bool WholeFileWriter::open() {
  if (!m_error.isEmpty()) return false;
  return m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || fail(m_file.errorString());
}

bool WholeFileWriter::write(const char* data, qint64 size) {
  if (!m_error.isEmpty() || !m_file.isOpen()) return false;
  while (size > 0) {
    const qint64 written = m_file.write(data, size);
    // A short write carries no reason: the next one meets the error and names it.
    if (written <= 0) return fail(m_file.errorString());
    data += written;
    size -= written;
  }
  return true;
}

bool WholeFileWriter::commit() {
  if (!m_error.isEmpty() || !m_file.isOpen()) return false;
  // commit() syncs as well, but renames whatever the sync says. A file system that cannot sync
  // (EINVAL) has nothing held back to lose.
  if (::fsync(m_file.handle()) != 0 && errno != EINVAL) return fail(qt_error_string(errno));
  return m_file.commit() || fail(m_file.errorString());
}

bool WholeFileWriter::writeFile(const QString& path, const char* data, qint64 size, QString* reason) {
  WholeFileWriter writer(path);
  const bool written = writer.open() && writer.write(data, size) && writer.commit();
  if (reason) *reason = writer.errorString();
  return written;
}
