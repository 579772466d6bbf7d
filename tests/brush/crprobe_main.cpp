// crprobe: draws dabs and strokes on in-memory tiles for scripted checks of the brush engine.
#include <iostream>

#include "Probe.h"

int main(int argc, char** argv) {
  return brushtest::run_probe(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                              std::cerr);
}
