#pragma once
// The main plug-in view's output commands: File "Save..." (the save dialog, its format choice,
// the write and the rate prompt after it) and Edit "Copy to Clipboard". Both do nothing before a
// photo is loaded and refuse with a busy alert while the worker computes. The composite itself
// comes from the result view (ShowImageView::saveImage, copyToClipboard).
//
// The dialog is Qt's own (non-native) save dialog, window-modal on the main view's window; its
// file types stand for the format pop-up and choosing one rewrites the name's extension; the chosen
// type decides the extension written, and the replace question is asked for that file. A write
// that fails shows "Attention" / "The image could not be saved." with the reason, and only a
// successful write is followed by the rate prompt.
//
// Main thread only. The main view owns the controller; it holds the result view by QPointer.

#include <QFileDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "SaveTargetDialog.h"

class QWidget;
class RateAppPrompt;
class ShowImageView;

class SavePanelController : public QObject {
  Q_OBJECT

 public:
  // The dialog's file types, in the pop-up's order (PNG first), and their extensions.
  static QStringList fileTypes();
  static QString extensionOfType(int index);

  // window: the main view, on whose window the dialog and alerts are modal.
  SavePanelController(QWidget* window, ShowImageView* resultView, QObject* parent = nullptr);
  ~SavePanelController() override;

  // File "Save...".
  void onSave();
  // Edit "Copy to Clipboard".
  void onCopyToClipboard();
  // The extension for the dialog's chosen type ("png", "jpg", "bmp", "tiff", "gif"); "" when no
  // dialog shows.
  QString getFileFormat() const;
  // The dialog's type changed to the one of index: the name's extension follows.
  void changeFileFormat(int index);
  // Writes the composite to path; then the rate prompt, or the failure alert.
  void dealSaveImage(const QString& path);

  // The name the next dialog proposes: "Untitled.png" until a save is confirmed.
  QString lastSaveName() const { return m_sLastSaveName; }
  RateAppPrompt& ratePrompt() const { return *m_rate; }

  // What shows now, for the main view's tests; null when nothing does.
  QFileDialog* saveDialog() const { return m_dialog; }
  QMessageBox* alert() const { return m_alert; }

 signals:
  // A save was written (true) or failed (false), after dealSaveImage.
  void saveFinished(const QString& path, bool written);

 private:
  bool photoLoaded() const;
  bool workerIdle() const;
  void showAlert(const QString& text, const QString& informative, const QString& details = {});
  void saveDialogAccepted();
  QString nameFieldText() const;
  void setNameFieldText(const QString& name);

  QPointer<QWidget> m_window;
  QPointer<ShowImageView> m_resultView;
  RateAppPrompt* m_rate = nullptr;
  QPointer<SaveTargetDialog> m_dialog;
  QPointer<QMessageBox> m_alert;
  QString m_sLastSaveName = QStringLiteral("Untitled.png");
  QString m_lastFolder;  // the folder of the last confirmed save; Documents before it
};
