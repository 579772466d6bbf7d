#pragma once
// An OpenGL context for tests that needs no X server: EGL on Mesa's surfaceless platform,
// compatibility profile, current on the creating thread for the object's life.

#include <string>

namespace test {

class EglContext {
 public:
  EglContext();
  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  bool ok() const { return m_context != nullptr; }
  const std::string& error() const { return m_error; }

  // Makes the context current on the calling thread (it is current on the creating one already).
  bool makeCurrent();

 private:
  void* m_display = nullptr;
  void* m_context = nullptr;
  std::string m_error;
};

}  // namespace test
