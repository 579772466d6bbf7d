#pragma once
// The commands of crprobe, callable from tests: draws dabs and strokes on in-memory tiles and
// prints what came of them.
//
//   dab X Y RADIUS [--opaque O] [--hardness H] [--colour 0xBBGGRR] [--eraser-alpha A]
//       [--ratio R] [--angle DEG]
//     prints "painted yes|no", "requests TX,TY ..." and "dirty TX,TY ..."
//   stroke [--set INDEX=VALUE]... [--colour 0xBBGGRR] --points "X,Y,DTIME[,PRESSURE];..."
//       [--pixel X,Y]...
//     draws the points through the smoothing (pressure 1 unless given), ends the track and
//     prints "R G B A" for each pixel asked for
//   package PACKAGE --list
//     prints "name compression encryption" for each entry, in name order
//   package PACKAGE ENTRY
//     opens the package (and its key file) and the entry through the flat interface and prints
//     its 38 settings as "name value"
//   history-save FILE [--id SECONDS]
//     saves the history container of a new canvas (created at SECONDS) to FILE

#include <ostream>
#include <string>
#include <vector>

namespace brushtest {

// The exit status: 0 done, 1 a failure, 2 bad arguments.
int run_probe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace brushtest
