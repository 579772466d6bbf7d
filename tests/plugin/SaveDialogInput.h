#pragma once
// Driving Qt's own save dialog as a user does: its name field, its type list, and the folder it
// shows, listed in full before anything is typed.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "TimeLimits.h"

namespace test {

inline QLineEdit* nameField(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>("fileNameEdit"); }

// Picks a type in the dialog's type list with the keyboard.
inline void chooseType(QFileDialog* dialog, int index) {
  auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_TRUE(types);
  while (types->currentIndex() < index) QTest::keyClick(types, Qt::Key_Down);
  while (types->currentIndex() > index) QTest::keyClick(types, Qt::Key_Up);
}

// Shows the folder and waits until its listing is done: a file the listing brings in later
// could be selected over a name typed meanwhile.
inline void showFolder(QFileDialog* dialog, const QString& folder) {
  auto* model = dialog->findChild<QFileSystemModel*>();
  ASSERT_TRUE(model);
  QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
  dialog->setDirectory(folder);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        for (const QList<QVariant>& arguments : loaded)
          if (arguments.value(0).toString() == folder) return true;
        return false;
      },
      test::kHangMs));
}

}  // namespace test
