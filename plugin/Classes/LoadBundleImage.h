#pragma once
// The plug-in's images: every button face, cursor and handle is a "mat-" PNG among the
// application's resources (bundle::findResource). Main thread only (QPixmap).

#include <QPixmap>
#include <QString>

class QAbstractButton;

// The image of that file name; a null pixmap when the resources lack it. Nothing is reported:
// the control that asked simply shows no image.
QPixmap LoadBundleImage(const QString& name);

// Gives the button the image as its icon, at the image's own size; a missing image leaves the
// button without an icon.
void setButtonImage(QAbstractButton* button, const QString& name);
