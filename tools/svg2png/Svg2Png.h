#pragma once
// svg2png [--size WxH] IN.svg OUT.png
// Renders IN.svg (SVG Tiny 1.2, see SvgCheck.h) at WxH pixels, or at its own size, into an RGBA
// PNG. OUT.png is replaced only by a complete picture: a failed render leaves it as it was.

#include <ostream>
#include <string>
#include <vector>

namespace svg2png {

// The exit status: 0 written, 1 the render or the write failed, 2 bad arguments.
int runSvg2Png(const std::vector<std::string>& args, std::ostream& err);

}  // namespace svg2png
