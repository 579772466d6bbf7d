#pragma once
// The short form: `make test` runs every benchmark program once with TAMLIVO_BENCH_SHORT=1 (and
// --benchmark_min_time=0, one repetition), so that a program that no longer runs fails the tests.
// A short run takes a few iterations of small work and asserts nothing; its figures mean nothing.
// Registrations read it during static initialisation: it is an environment variable.

namespace bench {

bool shortForm();

// A count, size or span of a full run, or `small` in the short form.
inline int inFull(int full, int small = 1) { return shortForm() ? small : full; }
inline double inFull(double full, double small) { return shortForm() ? small : full; }

}  // namespace bench
