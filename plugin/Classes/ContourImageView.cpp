/*
 * Wraps the shared outline picture in a QImage on each paint and stretches it over the whole
 * widget. Smoothing is off, so outline pixels stay hard-edged when scaled.
 */
#include "ContourImageView.h"

#include <QImage>
#include <QPainter>

#include <utility>

ContourImageView::ContourImageView(QWidget* parent) : QWidget(parent) {
  // Mouse events pass through to the widget beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
}

void ContourImageView::setImage(SharedFocusImage image) {
  m_image = std::move(image);
  update();
}

void ContourImageView::paintEvent(QPaintEvent*) {
  // A null or zero-sized picture leaves the view blank.
  if (!m_image || m_image->width <= 0 || m_image->height <= 0) return;
  // Wrapped, not copied: the picture is immutable and m_image keeps it alive while drawing.
  const QImage picture(m_image->pixels.data(), m_image->width, m_image->height, int(m_image->rowBytes()),
                       QImage::Format_RGBA8888_Premultiplied);
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(rect(), picture);
}
