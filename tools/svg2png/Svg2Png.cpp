/*
 * Reads one SVG file, turns it into pixels through rasterizeSvg, and writes those pixels as a PNG.
 * The arguments are parsed first. When no size is given, the size stays a default QSize, which is
 * empty, so the rasterizer uses the document's own size. The output goes through QSaveFile, so the
 * target file is replaced only when the commit succeeds.
 */
#include "Svg2Png.h"

#include <QFile>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSaveFile>

#include "SvgRasterizer.h"

namespace svg2png {
namespace {

constexpr const char* kUsage = "usage: svg2png [--size WxH] IN.svg OUT.png\n";

struct Arguments {
  QSize size;
  QString input;
  QString output;
};

// The pattern allows one to five digits per side, for example "640x480" gives QSize(640, 480). The
// upper limit on each side is checked later in rasterizeSvg against kMaxSide.
bool parseSize(const std::string& text, QSize& size) {
  static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
  const QRegularExpressionMatch match = pattern.match(QString::fromStdString(text));
  if (!match.hasMatch()) return false;
  size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
  // A zero side, as in "0x10", fails here because that size is empty.
  return !size.isEmpty();
}

bool parseArguments(const std::vector<std::string>& args, Arguments& parsed, std::ostream& err) {
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--size") {
      if (i + 1 == args.size() || !parseSize(args[i + 1], parsed.size)) {
        err << "svg2png: --size wants WxH in whole pixels\n";
        return false;
      }
      ++i;
    } else if (args[i].starts_with("--")) {
      err << "svg2png: unknown option " << args[i] << "\n";
      return false;
    } else {
      files.push_back(args[i]);
    }
  }
  // A wrong file count prints nothing here, because the caller follows every false with the usage
  // line.
  if (files.size() != 2) return false;
  parsed.input = QString::fromStdString(files[0]);
  parsed.output = QString::fromStdString(files[1]);
  return true;
}

}  // namespace

int runSvg2Png(const std::vector<std::string>& args, std::ostream& err) {
  Arguments parsed;
  if (!parseArguments(args, parsed, err)) {
    err << kUsage;
    return 2;
  }
  const std::string input = parsed.input.toStdString();

  QFile source(parsed.input);
  if (!source.open(QIODevice::ReadOnly)) {
    err << input << ": " << source.errorString().toStdString() << "\n";
    return 1;
  }
  const Raster raster = rasterizeSvg(source.readAll(), parsed.size);
  if (raster.image.isNull()) {
    err << input << ": " << raster.error.toStdString() << "\n";
    return 1;
  }

  QSaveFile target(parsed.output);
  QImageWriter writer(&target, "png");
  // Each step runs only if the one before it succeeded. Without the commit, QSaveFile throws away
  // its temporary file, so OUT.png keeps its old contents.
  if (!target.open(QIODevice::WriteOnly) || !writer.write(raster.image) || !target.commit()) {
    // The writer's own message is used when it set one; otherwise the failure came from opening or
    // committing the file.
    const QString reason =
        writer.error() != QImageWriter::UnknownError ? writer.errorString() : target.errorString();
    err << parsed.output.toStdString() << ": " << reason.toStdString() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace svg2png
