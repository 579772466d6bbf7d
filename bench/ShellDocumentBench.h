#pragma once
// The document benchmarks of shell_bench run on one launched program, made at their first use in
// the program's QApplication. It must go before the window figures start their own.

// Shuts the launched program down; nothing when none was launched.
void endDocumentBenchmarks();
// Frames per second of the painting view over a span with the three-layer document shown, on
// that program (launched when needed); medians of rounds. 0 when it could not be launched.
double documentCadence(int rounds, int milliseconds);
