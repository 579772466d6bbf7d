/*
 * Writes one formatted line to stdout and flushes it at once.
 */
#include "Log.h"

#include <cstdarg>
#include <cstdio>

namespace scene {

void log(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace scene
