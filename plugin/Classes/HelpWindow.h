#pragma once
// The tutorial window: the tutorial page (getTutorialUrl()) in a web view above a dark bar with
// the check box " Don't show this on startup", which stores the setting "hideHelpWindow", and a
// Close button. It is application-modal while shown, without a nested event loop: open() returns
// at once and the caller goes on; the window deletes itself when it closes.
//
// Links to another host than the tutorial page's open in the default browser. Main thread only.

#include <QDialog>
#include <QRect>

class QCheckBox;
class QLabel;
class QPushButton;
class QWebEngineView;

class HelpWindow : public QDialog {
  Q_OBJECT

 public:
  // The settings key; true means the window is not opened at start.
  static constexpr const char* kHideKey = "hideHelpWindow";

  // contentRect is the window's geometry (without the frame the window manager adds).
  explicit HelpWindow(const QRect& contentRect, QWidget* parent = nullptr);

  // The tutorial's place over a window: inset by a tenth of its frame on each side; an empty
  // rectangle without a window.
  static QRect contentRectFor(const QWidget* window);
  // Creates the window over `window` (its parent), hides the check box unless asked for, and
  // opens it. The start-up call keeps the check box; the tutorial button does not.
  static HelpWindow* showOver(QWidget* window, bool withCheckBox);

  // Shows the window application-modal and returns at once (QDialog::open would make it only
  // window-modal).
  void open();
  void hideCheckButton(bool hide);

  QCheckBox* checkButton() const { return m_checkButton; }
  QPushButton* closeButton() const { return m_closeButton; }
  QWebEngineView* webView() const { return m_webView; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void initViews();
  void layoutViews();
  void setHideHelpWindow(bool hide);
  void closeHelpWindow();

  QWebEngineView* m_webView = nullptr;
  QLabel* m_bottomBar = nullptr;
  QCheckBox* m_checkButton = nullptr;
  QPushButton* m_closeButton = nullptr;
};
