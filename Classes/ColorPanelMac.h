#pragma once
// One connection of the system colour dialog to the scene bus, made for the control whose tag it
// carries: 552 posts "notificationTextEdgeColorChanged", 551 "notificationTextFontColorChanged",
// any other tag "notificationSetImageFilterBarColorBtn" with "paramIndex" tag - 500 and "type" 4.
// The payload holds "red", "green", "blue" and "alpha" as integers 0 to 255. The dialog belongs
// to the shell's tool host; the connection only listens to it and never sets or closes it, and
// deleting the connection disconnects it. Main thread only.

#include <QObject>

#include "ToolHost.h"

class QColor;
class QColorDialog;

class ColorPanelMac : public QObject, public tools::PanelConnection {
  Q_OBJECT

 public:
  // Brings the dialog to the front and starts listening to its live changes.
  ColorPanelMac(QColorDialog& panel, int tag);
  ~ColorPanelMac() override;

  int senderTag() const { return m_nSenderTag; }

  // The dialog's change: converts to RGB, cuts each component x 255 to a whole number and posts.
  void changeColor(const QColor& color);

 private:
  int m_nSenderTag;
};
