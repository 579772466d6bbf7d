#pragma once
// brushpack --password-file FILE --out FILE BRU...
// Checks every file, packs them under their lower-case names, deflated and encrypted, in name
// order, reads every entry back with the password and only then moves the package into place.

#include <ostream>
#include <string>
#include <vector>

namespace brushpack {

// The exit status: 0 done, 1 a check or packing failed, 2 bad arguments.
int run_brushpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace brushpack
