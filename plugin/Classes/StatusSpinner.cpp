#include "StatusSpinner.h"

#include <QPainter>
#include <QTimerEvent>

namespace {
constexpr int kSpokes = 12;
constexpr int kFrameMs = 80;
}  // namespace

StatusSpinner::StatusSpinner(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusSpinner::startAnimation() {
  if (!m_timer.isActive()) m_timer.start(kFrameMs, this);
}

void StatusSpinner::stopAnimation() { m_timer.stop(); }

void StatusSpinner::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_timer.timerId()) return QWidget::timerEvent(event);
  m_step = (m_step + 1) % kSpokes;
  update();
}

void StatusSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = qMin(width(), height());
  painter.translate(width() / 2.0, height() / 2.0);
  const qreal inner = side * 0.22, outer = side * 0.45;
  for (int i = 0; i < kSpokes; ++i) {
    // The newest spoke is opaque; the ones behind it fade.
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
