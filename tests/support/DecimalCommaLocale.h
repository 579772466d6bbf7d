#pragma once
// Switches LC_NUMERIC to de_DE.UTF-8 (decimal comma), built into the build folder by the test
// support library, so that number formatting and parsing can be shown locale-independent.

namespace test {

// Returns false when the locale cannot be switched; callers fail, never skip.
bool switchToDecimalCommaLocale();

// Restores LC_NUMERIC to "C".
void restoreCLocale();

// Switches for one scope.
class ScopedDecimalCommaLocale {
 public:
  ScopedDecimalCommaLocale() : m_ok(switchToDecimalCommaLocale()) {}
  ~ScopedDecimalCommaLocale() { restoreCLocale(); }
  ScopedDecimalCommaLocale(const ScopedDecimalCommaLocale&) = delete;
  ScopedDecimalCommaLocale& operator=(const ScopedDecimalCommaLocale&) = delete;
  bool ok() const { return m_ok; }

 private:
  bool m_ok;
};

}  // namespace test
