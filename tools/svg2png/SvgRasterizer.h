#pragma once
// Renders one SVG document into pixels of a given size. The document's view box fills the whole
// picture, so the two must share an aspect ratio; the document passes checkSvgTiny first, and any
// complaint Qt Svg makes while reading or drawing it fails the render instead of scrolling by.
// Needs no QGuiApplication. Installs a message handler for the length of a call: one thread at a
// time.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace svg2png {

struct Raster {
  QImage image;   // premultiplied ARGB of the asked size; null on failure
  QString error;  // why there is no image
};

// The largest side accepted: a typing slip must not ask for gigabytes.
inline constexpr int kMaxSide = 4096;

// An empty size means the document's own width and height.
Raster rasterizeSvg(const QByteArray& svg, QSize size);

}  // namespace svg2png
