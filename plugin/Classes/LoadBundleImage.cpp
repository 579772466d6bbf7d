/*
 * Looks up a named PNG among the application's resources and turns it into a pixmap or a button
 * icon; a missing file gives a null pixmap and leaves the button with no icon.
 */
#include "LoadBundleImage.h"

#include <QAbstractButton>
#include <QIcon>

#include "ResourceLocator.h"

QPixmap LoadBundleImage(const QString& name) {
  const std::filesystem::path path = bundle::findResource(name.toStdString());
  if (path.empty()) return QPixmap();
  return QPixmap(QString::fromStdString(path.string()), "PNG");
}

void setButtonImage(QAbstractButton* button, const QString& name) {
  const QPixmap image = LoadBundleImage(name);
  if (image.isNull()) {
    button->setIcon(QIcon());
    return;
  }
  button->setIcon(QIcon(image));
  button->setIconSize(image.size());
}
