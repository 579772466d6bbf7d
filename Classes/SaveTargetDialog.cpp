#include "SaveTargetDialog.h"

#include <QFileInfo>
#include <QMessageBox>

SaveTargetDialog::SaveTargetDialog(QWidget* parent, TargetRule rule) : QFileDialog(parent), m_rule(std::move(rule)) {
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
}

QString SaveTargetDialog::targetPath() const {
  const QString chosen = selectedFiles().value(0);
  return chosen.isEmpty() || !m_rule ? chosen : m_rule(chosen);
}

void SaveTargetDialog::accept() {
  const QString chosen = selectedFiles().value(0);
  const QString target = targetPath();
  // A folder opens, and a name written as typed gets Qt's own question.
  if (chosen.isEmpty() || QFileInfo(chosen).isDir() || target == chosen) return QFileDialog::accept();

  const bool confirm = !testOption(QFileDialog::DontConfirmOverwrite);
  const QFileInfo written(target);
  // A folder there cannot be replaced: the write fails and says so.
  if (confirm && written.exists() && !written.isDir() &&
      QMessageBox::warning(this, windowTitle(),
                           QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(written.fileName()),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
    return;
  }
  // Qt would ask about the typed name, which is not the file written.
  setOption(QFileDialog::DontConfirmOverwrite, true);
  QFileDialog::accept();
  setOption(QFileDialog::DontConfirmOverwrite, !confirm);
}
