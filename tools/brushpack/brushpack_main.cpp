// brushpack: builds the brush package from brush setting files.
#include <iostream>

#include "BrushPacker.h"

int main(int argc, char** argv) {
  return brushpack::run_brushpack(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                  std::cerr);
}
