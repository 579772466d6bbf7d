#pragma once
// An OpenGL context for tests that needs no X: the surfaceless EGL context of the platform layer,
// current on the creating thread for the object's life.

#include <memory>
#include <string>

namespace egl {
class SurfacelessContext;
}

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
  std::unique_ptr<egl::SurfacelessContext> m_context;
  std::string m_error;
};

}  // namespace test
