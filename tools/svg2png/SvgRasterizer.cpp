/*
 * Turns SVG bytes into a premultiplied ARGB image and fails on anything Qt Svg would otherwise
 * pass over silently. The document first goes through checkSvgTiny. Then a ComplaintCollector
 * sends every qt.svg log message into a list while the renderer loads and paints. The size is
 * resolved and limited, and the view box must have the same aspect as the size. Any complaint
 * collected during loading or painting fails the result. The two globals are shared between the
 * collector and the handler, so only one call may run at a time.
 */
#include "SvgRasterizer.h"

#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <cmath>

#include "SvgCheck.h"

namespace svg2png {
namespace {

// Points at the active call's list while a collector exists, and is null otherwise.
QStringList* g_complaints = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void collectSvgComplaints(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (g_complaints && context.category && QByteArray(context.category).startsWith("qt.svg")) {
    // Qt names a document read from memory "<input>"; the caller names the file.
    QString complaint = text;
    if (complaint.startsWith("<input>:")) complaint.replace(0, 8, "line ");
    g_complaints->append(complaint);
    return;
  }
  if (g_previousHandler) g_previousHandler(type, context, text);
}

// Qt Svg reports what it skips through its logging category only.
class ComplaintCollector {
 public:
  explicit ComplaintCollector(QStringList& sink) {
    g_complaints = &sink;
    g_previousHandler = qInstallMessageHandler(collectSvgComplaints);
  }
  ~ComplaintCollector() {
    qInstallMessageHandler(g_previousHandler);
    g_complaints = nullptr;
  }
  ComplaintCollector(const ComplaintCollector&) = delete;
  ComplaintCollector& operator=(const ComplaintCollector&) = delete;
};

QString sizeText(QSizeF size) {
  return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

Raster failure(const QString& error) { return Raster{QImage(), error}; }

}  // namespace

Raster rasterizeSvg(const QByteArray& svg, QSize size) {
  if (QString problem = checkSvgTiny(svg); !problem.isEmpty()) return failure(problem);

  QStringList complaints;
  // The collector is built before the renderer, so complaints made while parsing are caught. It is
  // destroyed after the renderer, and that restores the previous handler.
  ComplaintCollector collector(complaints);
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) {
    return failure(complaints.isEmpty() ? QStringLiteral("not a picture Qt Svg can read")
                                        : complaints.join("; "));
  }
  if (size.isEmpty()) size = renderer.defaultSize();
  if (size.width() < 1 || size.height() < 1 || size.width() > kMaxSide ||
      size.height() > kMaxSide) {
    return failure(QStringLiteral("size %1 is outside 1 to %2 pixels a side")
                       .arg(sizeText(size))
                       .arg(kMaxSide));
  }
  const QRectF box = renderer.viewBoxF();
  // An empty view box skips the aspect check.
  if (!box.isEmpty()) {
    const double boxAspect = box.width() / box.height();
    const double aspect = double(size.width()) / size.height();
    // A size rounded to whole pixels may be half a pixel off on its shorter side.
    const double slack = 0.5 / std::min(size.width(), size.height());
    if (std::abs(boxAspect / aspect - 1.0) > slack) {
      return failure(QStringLiteral("view box %1 would be stretched into %2")
                         .arg(sizeText(box.size()), sizeText(size)));
    }
  }

  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage's pixels are uninitialized, so they are cleared before painting.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  // The painter is ended before the image is returned or discarded.
  painter.end();

  // Complaints raised while painting fail the render even though an image was drawn.
  if (!complaints.isEmpty()) return failure(complaints.join("; "));
  return Raster{image, QString()};
}

}  // namespace svg2png
