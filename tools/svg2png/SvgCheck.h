#pragma once
// Qt Svg draws SVG Tiny 1.2 and passes over much of the rest without a word: a filter, a mask or
// a clip path simply vanishes from the picture. Artwork is therefore held to the part of Tiny that
// Qt draws the same on every machine: shapes, paths, gradients, groups and local references. Text
// and images are refused too: text would depend on the fonts installed, and an image on a file
// elsewhere.

#include <QByteArray>
#include <QString>

namespace svg2png {

// The first thing in the document that would not be drawn as written, as "line N: ...";
// empty when there is none.
QString checkSvgTiny(const QByteArray& svg);

}  // namespace svg2png
