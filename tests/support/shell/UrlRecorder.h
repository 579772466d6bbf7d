#pragma once
// Stands in for the browser: QDesktopServices hands it every address of the schemes it is
// installed for, and it keeps them. Tests never open a real browser.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace test {

class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  explicit UrlRecorder(const QStringList& schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                                     QStringLiteral("file")})
      : m_schemes(schemes) {
    for (const QString& scheme : m_schemes) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  ~UrlRecorder() override {
    for (const QString& scheme : m_schemes) QDesktopServices::unsetUrlHandler(scheme);
  }

  const QList<QUrl>& opened() const { return m_opened; }

 public slots:
  void open(const QUrl& url) { m_opened.append(url); }

 private:
  QStringList m_schemes;
  QList<QUrl> m_opened;
};

}  // namespace test
