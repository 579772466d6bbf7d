#pragma once
// Running another program as a benchmark's peer: found on PATH, started with a fixed argument
// list (no shell) and timed until it exits, with its output discarded. Plus the figures each
// peer comparison reports: medians, the cores this process may use and the load average.

#include <string>
#include <vector>

namespace bench {

// The program's full path on PATH, or empty. When empty, says on stderr which program is missing
// and how to install it, once per name.
std::string findPeer(const std::string& name);

// Runs argv (argv[0] a full path) with the extra environment entries ("NAME=value") and DISPLAY
// unset, stdin, stdout and stderr on /dev/null. Wall seconds until it exited, or a negative
// number when it could not start or exited with a failure.
double runTimed(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});

double median(std::vector<double> values);
// The value below which the share p (0-1) of the values lie, nearest rank.
double percentile(std::vector<double> values, double p);

// CPUs this process may run on (taskset narrows it; hardware_concurrency does not see that).
int usableCores();
// The one-minute load average.
double loadAverage();

}  // namespace bench
