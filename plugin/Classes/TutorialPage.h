#pragma once
// The tutorial window's web page: it stays on the tutorial's own site. A link to another host or
// scheme opens in the default browser (http and https only) and the page does not follow it. No
// web channel: the page reaches nothing of the program. Main thread only.

#include <QUrl>
#include <QWebEnginePage>

class TutorialPage : public QWebEnginePage {
  Q_OBJECT

 public:
  TutorialPage(const QUrl& home, QObject* parent = nullptr);

  // Whether a main-frame navigation to `url` stays in the page.
  static bool isSameSite(const QUrl& url, const QUrl& home);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  const QUrl m_home;
};
