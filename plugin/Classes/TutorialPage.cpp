/*
 * Keeps the tutorial page on its home site, judged by scheme, host and port. Other main-frame http
 * and https links go to the desktop's browser.
 */
#include "TutorialPage.h"

#include <QDesktopServices>

TutorialPage::TutorialPage(const QUrl& home, QObject* parent) : QWebEnginePage(parent), m_home(home) {}

bool TutorialPage::isSameSite(const QUrl& url, const QUrl& home) {
  return url.scheme() == home.scheme() && url.host() == home.host() && url.port() == home.port();
}

bool TutorialPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  // Navigations inside frames are accepted whatever their site.
  if (!isMainFrame || isSameSite(url, m_home)) return true;
  if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
    QDesktopServices::openUrl(url);
  return false;
}
