/*
 * Builds the result that Save and Copy give. It paints the background and then the foreground,
 * each stretched over the whole target size, and converts the result to the packed straight-alpha
 * rows the encoder takes.
 */
#include "ResultComposite.h"

#include <QPainter>
#include <cstring>

QImage composeResult(const QImage& background, const QImage& foreground, QSize size) {
  if (size.isEmpty()) return {};
  QImage out(size, QImage::Format_RGBA8888_Premultiplied);
  // Starts transparent, so that without a background the cut-out's transparent parts stay
  // transparent.
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF whole(0, 0, size.width(), size.height());
  if (!background.isNull()) painter.drawImage(whole, background);
  if (!foreground.isNull()) painter.drawImage(whole, foreground);
  return out;
}

imageio::Image straightRgba(const QImage& composite) {
  const QImage straight = composite.convertToFormat(QImage::Format_RGBA8888);
  imageio::Image out;
  out.width = straight.width();
  out.height = straight.height();
  const std::size_t row = std::size_t(out.width) * 4;
  out.rgba.resize(row * std::size_t(out.height));
  // Copies each scan line separately, since the output is packed at exactly width × 4 bytes a row.
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.rgba.data() + row * std::size_t(y), straight.constScanLine(y), row);
  return out;
}
