#pragma once
// Diagnostics: one line on stdout (a newline is added).

namespace scene {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace scene
