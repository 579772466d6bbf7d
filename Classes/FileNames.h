#pragma once
// File names as the system holds them: bytes, which need not be UTF-8. Qt decodes names lossily
// (a byte that is not UTF-8 becomes U+FFFD, and the name then names no file), so a name that comes
// from outside (the command line, a later start, a drop, the Open dialog) travels as its bytes and
// becomes text only to be shown.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

struct FileNames {
  // The path itself when absolute, else taken from the current folder.
  static QByteArray absolute(const QByteArray& path);

  // The file a name decoded by Qt stands for, e.g. one chosen in a file dialog: the name's own
  // encoding when that exists, else the entries whose decoded names match it, component by
  // component. Where no entry or more than one matches, the name's own encoding, which then names
  // no file.
  static QByteArray ofShownName(const QString& path);
};
