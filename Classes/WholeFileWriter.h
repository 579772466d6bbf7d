#pragma once
// A file replaced whole or not at all, and the system's own reason when it cannot be: the bytes go
// to a temporary file beside the target, which takes the target's place only once every byte is
// written and on disk. Until then, and after any failure, the old file stays as it was.
//
// QSaveFile alone does not hold to that: its buffered writes pass a short write on without a
// reason ("Unknown error"), and the last flush of its buffer, inside commit(), fails without
// stopping the rename, so a full disk put a cut-off file in the old one's place and reported
// success. Here the writes go straight to the file and a short one is tried again, which makes
// the system name its error; the file is synced before the rename.
//
// One thread; one writer per target. The painting's save and the photo's save both write with it.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

class WholeFileWriter {
 public:
  explicit WholeFileWriter(const QString& path);
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  // Each false leaves the target as it was and the reason in errorString(); after one, every
  // call fails. A writer that goes without commit() leaves the target alone.
  bool open();
  bool write(const char* data, qint64 size);
  bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
  bool commit();

  // The first failure's reason; empty without one.
  QString errorString() const { return m_error; }

  // The four steps for bytes that are all at hand.
  static bool writeFile(const QString& path, const char* data, qint64 size, QString* reason);

 private:
  bool fail(const QString& reason);

  QSaveFile m_file;
  QString m_error;
};
