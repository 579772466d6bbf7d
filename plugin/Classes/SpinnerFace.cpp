/*
 * Draws the busy spinner in its own window. Each paint fills the window black, lays the backdrop
 * over it, then draws kSpokes spokes around the centre. Each spoke is rotated by its index and
 * faded by how far it trails m_step. setBackdrop and setStep only store their value and ask for a
 * repaint.
 */
#include "SpinnerFace.h"

#include <QPainter>

SpinnerFace::SpinnerFace(QWindow* parent) : QRasterWindow(parent) {
  // Mouse input and focus go to what lies beneath the face, not to the face.
  setFlags(flags() | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
}

void SpinnerFace::setBackdrop(const QPixmap& backdrop) {
  m_backdrop = backdrop;
  update();
}

void SpinnerFace::setStep(int step) {
  m_step = step;
  update();
}

void SpinnerFace::paintEvent(QPaintEvent*) {
  ++m_frames;
  QPainter painter(this);
  paint(painter);
}

void SpinnerFace::paint(QPainter& painter) const {
  const QRect area(QPoint(), size());
  painter.fillRect(area, Qt::black);
  painter.drawPixmap(area, m_backdrop);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = qMin(width(), height());
  painter.translate(width() / 2.0, height() / 2.0);
  const qreal inner = side * 0.22, outer = side * 0.45;
  for (int i = 0; i < kSpokes; ++i) {
    // Age counts back from the newest spoke. With m_step 3, spoke 3 has age 0 and is opaque, spoke
    // 2 has age 1, and spoke 4 has age 11, so its alpha is 255 - 233 = 22.
    const int age = (m_step - i + kSpokes) % kSpokes;
    QPen pen(QColor(255, 255, 255, 255 - age * 255 / kSpokes));
    pen.setWidthF(qMax(1.5, side / 12.0));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.save();
    painter.rotate(i * 360.0 / kSpokes);
    painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
    painter.restore();
  }
}
