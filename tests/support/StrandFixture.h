#pragma once
// The cut fixture made hard for a graph cut: a busy background of thin stripes under noise, and
// thin semi-transparent strands leaving the subject like hair. Fine detail over few colours makes
// colour bins of thousands of pixels on both sides of the cut, as in a photo.

#include "CutFixture.h"

namespace test {

// The cut fixture of width × height with that background and those strands; the truth holds the
// ellipse and the strand pixels of at least half coverage. Labels and rectangle as the fixture's.
CutFixture makeStrandFixture(int width, int height, unsigned seed = 1);

}  // namespace test
