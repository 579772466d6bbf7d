/*
 * Checks an SVG document in one pass over its XML stream and returns the first thing that would
 * not be drawn as written. The first start element must be an SVG-namespace <svg> that declares
 * version 1.2 and baseProfile tiny. Every element, the root included, must be in the SVG namespace
 * and in the drawn set. Its attributes must avoid the ignored properties, both as attributes and
 * inside style, and any href must point within the document. Each problem comes back with the
 * reader's current line number.
 */
#include "SvgCheck.h"

#include <QSet>
#include <QXmlStreamReader>

namespace svg2png {
namespace {

const QString kSvgNamespace = QStringLiteral("http://www.w3.org/2000/svg");

// Elements missing from this set, text and image among them, are refused.
const QSet<QString>& drawnElements() {
  static const QSet<QString> names{
      "svg",     "g",    "defs",   "title",      "desc",           "metadata",
      "path",    "rect", "circle", "ellipse",    "line",           "polyline",
      "polygon", "use",  "stop",   "solidColor", "linearGradient", "radialGradient",
  };
  return names;
}

// Properties Qt Svg parses and then ignores.
const QSet<QString>& ignoredProperties() {
  static const QSet<QString> names{"filter", "mask", "clip-path"};
  return names;
}

QString at(const QXmlStreamReader& xml, const QString& problem) {
  return QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(problem);
}

QString checkAttributes(const QXmlStreamReader& xml) {
  for (const QXmlStreamAttribute& attribute : xml.attributes()) {
    const QString name = attribute.name().toString();
    if (ignoredProperties().contains(name)) {
      return at(xml, QStringLiteral("'%1' is not drawn").arg(name));
    }
    if (name == "style") {
      for (const QString& declaration : attribute.value().toString().split(';')) {
        // This takes the text before the first colon, so "filter: url(#f)" gives "filter". An
        // empty piece after a trailing ';' gives "", which is not in the set.
        const QString property = declaration.section(':', 0, 0).trimmed();
        if (ignoredProperties().contains(property)) {
          return at(xml, QStringLiteral("'%1' is not drawn").arg(property));
        }
      }
    }
    // name() is the local name, so xlink:href is caught here as well. A value of "#grad" passes,
    // but "other.svg#x" is refused.
    if (name == "href" && !attribute.value().startsWith('#')) {
      return at(xml, QStringLiteral("reference '%1' leaves the document").arg(attribute.value()));
    }
  }
  return {};
}

QString checkRoot(const QXmlStreamReader& xml) {
  if (xml.name() != QStringLiteral("svg") || xml.namespaceUri() != kSvgNamespace) {
    return at(xml, QStringLiteral("the document is not an <svg> of the SVG namespace"));
  }
  const QXmlStreamAttributes attributes = xml.attributes();
  if (attributes.value("version") != QStringLiteral("1.2") ||
      attributes.value("baseProfile") != QStringLiteral("tiny")) {
    return at(xml, QStringLiteral("the <svg> must say version=\"1.2\" baseProfile=\"tiny\""));
  }
  return {};
}

}  // namespace

QString checkSvgTiny(const QByteArray& svg) {
  QXmlStreamReader xml(svg);
  bool sawRoot = false;
  while (!xml.atEnd()) {
    // Only start elements are checked; text, comments and end tags are skipped.
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (!sawRoot) {
      sawRoot = true;
      // After this check the root also falls through to the element and attribute checks below.
      if (QString problem = checkRoot(xml); !problem.isEmpty()) return problem;
    }
    const QString name = xml.name().toString();
    if (xml.namespaceUri() != kSvgNamespace || !drawnElements().contains(name)) {
      return at(xml, QStringLiteral("<%1> is not drawn").arg(xml.qualifiedName()));
    }
    if (QString problem = checkAttributes(xml); !problem.isEmpty()) return problem;
    // Editors keep their own records in metadata; none of it is drawn.
    if (name == "metadata") xml.skipCurrentElement();
  }
  // A document without a root element ends prematurely, so it arrives here too.
  if (xml.hasError()) return at(xml, xml.errorString());
  return {};
}

}  // namespace svg2png
