/*
 * Builds and lays out the tutorial dialog. initViews creates the web view, the bar label, the
 * check box and the Close button once, then calls layoutViews, which runs again on every resize to
 * place them for the current size. Clicking the check box writes the hide setting straight to
 * QSettings. Close closes the window, and WA_DeleteOnClose then deletes it.
 */
#include "HelpWindow.h"

#include <QCheckBox>
#include <algorithm>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSettings>
#include <QWebEngineView>

#include "PathHelpers.h"
#include "ResourceLocator.h"
#include "TutorialPage.h"

namespace {

constexpr int kBarHeight = 38;

// The bottom bar's picture: grey 0.2 with its two lower corners rounded.
QPixmap barImage(int width) {
  // The pixmap is at least one pixel wide, so a zero-width window still gets a usable picture; the
  // path below still uses the real width.
  QPixmap image(std::max(width, 1), kBarHeight);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal radius = 4;
  const QRectF r(0, 0, width, kBarHeight);
  QPainterPath path;
  path.moveTo(r.topLeft());
  path.lineTo(r.topRight());
  path.lineTo(r.right(), r.bottom() - radius);
  // Each lower corner is a quadratic curve with the corner point as its control, rounding it over
  // 4 pixels; the top edge keeps square corners.
  path.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
  path.lineTo(r.left() + radius, r.bottom());
  path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - radius));
  path.closeSubpath();
  painter.fillPath(path, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
  return image;
}

}  // namespace

HelpWindow::HelpWindow(const QRect& contentRect, QWidget* parent) : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setGeometry(contentRect);
  initViews();
}

QRect HelpWindow::contentRectFor(const QWidget* window) {
  if (window == nullptr) return {};
  const QRect frame = window->frameGeometry();
  // Example: a frame at (100, 50) sized 1000 × 600 gives (200, 110, 800, 480), a tenth off each
  // side with four fifths of each axis left.
  const double w = frame.width(), h = frame.height();
  return QRect(qRound(frame.x() + w / 10), qRound(frame.y() + h / 10), qRound(4 * w / 5),
               qRound(4 * h / 5));
}

HelpWindow* HelpWindow::showOver(QWidget* window, bool withCheckBox) {
  // The dialog is a child of window, so it is deleted with that window if still open; otherwise
  // WA_DeleteOnClose deletes it when it closes.
  auto* help = new HelpWindow(contentRectFor(window), window);
  help->hideCheckButton(!withCheckBox);
  help->open();
  return help;
}

void HelpWindow::initViews() {
  // The window manager draws the title bar.
  setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" Tutorial"));

  const QUrl home = getTutorialUrl();
  m_webView = new QWebEngineView(this);
  // The page is parented to the web view and goes with it.
  m_webView->setPage(new TutorialPage(home, m_webView));
  // A page that cannot be loaded is not reported: the window opens all the same.
  if (home.isValid()) m_webView->load(home);

  m_bottomBar = new QLabel(this);

  m_checkButton = new QCheckBox(QStringLiteral(" Don't show this on startup"), this);
  m_checkButton->setStyleSheet(QStringLiteral("QCheckBox { color: white; }"));
  m_checkButton->setChecked(false);
  // Connected to clicked, not toggled, so only a user's click writes the setting;
  // setChecked(false) above writes nothing.
  connect(m_checkButton, &QCheckBox::clicked, this, &HelpWindow::setHideHelpWindow);

  m_closeButton = new QPushButton(QStringLiteral("Close"), this);
  m_closeButton->setFlat(true);
  m_closeButton->setAutoDefault(false);
  QString style = QStringLiteral("QPushButton { border: none; color: white; }");
  // Without the picture, the button keeps the plain white-text style set above.
  const std::filesystem::path face = bundle::findResource("mat-close.png");
  if (!face.empty()) {
    // The face scaled to the button on both axes, the title over it.
    style = QStringLiteral("QPushButton { border: none; color: white; border-image: url(\"%1\") 0 0 0 0 "
                           "stretch stretch; }")
                .arg(QString::fromStdString(face.string()));
  }
  m_closeButton->setStyleSheet(style);
  connect(m_closeButton, &QPushButton::clicked, this, &HelpWindow::closeHelpWindow);

  layoutViews();
}

void HelpWindow::layoutViews() {
  const int w = width(), h = height();
  // The web view takes everything above the bar; the height is clamped at 0 for a window shorter
  // than the bar.
  m_webView->setGeometry(0, 0, w, std::max(h - kBarHeight, 0));
  m_bottomBar->setGeometry(0, h - kBarHeight, w, kBarHeight);
  m_bottomBar->setPixmap(barImage(w));
  // Fixed offsets: the check box sits 32 px from the left, and Close is 105 px from the right
  // edge, ending 5 px above the bottom (h − 33 + 28).
  m_checkButton->setGeometry(32, h - kBarHeight, 400, kBarHeight);
  m_closeButton->setGeometry(w - 105, h - 33, 60, 28);
}

void HelpWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layoutViews();
}

void HelpWindow::open() {
  // Modality is set before show(), because Qt applies a change of modality when the window is
  // shown.
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void HelpWindow::hideCheckButton(bool hide) { m_checkButton->setHidden(hide); }

void HelpWindow::setHideHelpWindow(bool hide) {
  // QSettings() uses the application's organisation and name, the same store that the controller
  // reads at start.
  QSettings settings;
  settings.setValue(QLatin1String(kHideKey), hide);
  // Written out at once: the choice holds even if the program ends abruptly.
  settings.sync();
}

void HelpWindow::closeHelpWindow() { close(); }
