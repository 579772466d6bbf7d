#include "DecimalCommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace test {

bool switchToDecimalCommaLocale() {
  // glibc reads LOCPATH on every setlocale call that loads a locale.
  setenv("LOCPATH", TAMLIVO_TEST_LOCPATH, 1);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return false;
  const std::lconv* conv = std::localeconv();
  return conv && std::strcmp(conv->decimal_point, ",") == 0;
}

void restoreCLocale() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace test
