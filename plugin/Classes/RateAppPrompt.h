#pragma once
// The prompt that asks the user to rate the application after a save, until it has been answered
// with "Rate it now" or "No,thanks" for this application version: the answer is stored under
// "haveRate" followed by the application's name and version. "Remind me later" stores nothing.
// The store's page comes only from getRatingUrl(); without one "Rate it now" only stores.
//
// Main thread only; the prompt is a window-modal message box on the given window.

#include <QObject>
#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

class RateAppPrompt : public QObject {
  Q_OBJECT

 public:
  explicit RateAppPrompt(QWidget* window, QObject* parent = nullptr);

  // "haveRate" + application name + application version.
  static QString settingsKey();
  static bool answered();

  // Shows the prompt unless it was answered for this version or one already shows.
  void rateApp();
  // The prompt while it shows; null otherwise.
  QMessageBox* prompt() const { return m_prompt; }

 private:
  QPointer<QWidget> m_window;
  QPointer<QMessageBox> m_prompt;
};
