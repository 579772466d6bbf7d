#pragma once
// Qt's own save dialog (its widgets, never the desktop's) for a save whose file is not always the
// name typed: the owner's rule turns the chosen path into the path written (another extension, an
// added one), and the question whether to replace an existing file is asked for that path, before
// the dialog accepts. A "No" keeps the dialog open; nothing is written. A desktop dialog would ask
// about the typed name only, and out of reach.
//
// The owner reads targetPath() once the dialog has accepted. Main thread only.

#include <QFileDialog>
#include <QString>
#include <functional>

class SaveTargetDialog : public QFileDialog {
  Q_OBJECT

 public:
  // The path written for a chosen one.
  using TargetRule = std::function<QString(const QString& chosen)>;

  SaveTargetDialog(QWidget* parent, TargetRule rule);

  // The path the chosen name writes; empty while nothing is chosen.
  QString targetPath() const;

 public slots:
  void accept() override;

 private:
  TargetRule m_rule;
};
