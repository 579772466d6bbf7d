// svg2png: renders the project's SVG artwork into PNG files at build time.
#include <iostream>

#include "Svg2Png.h"

int main(int argc, char** argv) {
  return svg2png::runSvg2Png(std::vector<std::string>(argv + 1, argv + argc), std::cerr);
}
