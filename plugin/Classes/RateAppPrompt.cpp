/*
 * Shows at most one window-modal rating prompt at a time, with three buttons. A "Rate it now" or
 * "No,thanks" answer is stored in QSettings under a key built from the application name and
 * version, so a new version asks again. answered() reads that same key.
 */
#include "RateAppPrompt.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QWidget>

#include "PathHelpers.h"

RateAppPrompt::RateAppPrompt(QWidget* window, QObject* parent) : QObject(parent), m_window(window) {}

QString RateAppPrompt::settingsKey() {
  return QStringLiteral("haveRate") + QCoreApplication::applicationName() + QCoreApplication::applicationVersion();
}

bool RateAppPrompt::answered() { return QSettings().value(settingsKey(), false).toBool(); }

void RateAppPrompt::rateApp() {
  // m_prompt is a QPointer and the box deletes itself on close, so the pointer turns null then and
  // a later call can show the prompt again.
  if (answered() || m_prompt) return;
  const QString name = QCoreApplication::applicationName();
  auto* box = new QMessageBox(m_window);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setText(QStringLiteral("Like %1?").arg(name));
  box->setInformativeText(
      QStringLiteral("If you enjoy using %1, would you mind taking a moment to rate it? Thanks for your support!").arg(name));
  QPushButton* rate = box->addButton(QStringLiteral("Rate it now"), QMessageBox::AcceptRole);
  QPushButton* noThanks = box->addButton(QStringLiteral("No,thanks"), QMessageBox::RejectRole);
  QPushButton* later = box->addButton(QStringLiteral("Remind me later"), QMessageBox::ActionRole);
  box->setDefaultButton(rate);
  // Escape counts as "Remind me later".
  box->setEscapeButton(later);
  connect(box, &QMessageBox::finished, this, [box, rate, noThanks] {
    const QAbstractButton* clicked = box->clickedButton();
    // "Remind me later", or a close with no button clicked, leaves the setting unset, so the next
    // rateApp asks again.
    if (clicked != rate && clicked != noThanks) return;
    QSettings settings;
    settings.setValue(settingsKey(), true);
    settings.sync();
    // The answer is stored either way; the page opens only for "Rate it now" and only when the URL
    // is valid.
    const QUrl page = getRatingUrl();
    if (clicked == rate && page.isValid()) QDesktopServices::openUrl(page);
  });
  m_prompt = box;
  // open() returns at once; the answer is handled in the finished handler.
  box->open();
}
