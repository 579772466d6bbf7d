#pragma once
// An OpenGL context without X: EGL on Mesa's surfaceless platform, desktop OpenGL (compatibility
// profile), no surface. Draws go to framebuffer objects. The surfaceless display is made once per
// process and never terminated: every EGL context of the process shares it.
//
// A context may be current on one thread at a time. makeCurrent() leaves it current; a Scope
// makes it current for a while and then puts back exactly what the thread had: the bound EGL API
// and the current display, context and surfaces. A thread with another window system's context
// current (GLX, as under Qt) cannot take it: the Scope then reports !ok() and changes nothing.
//
// No EGL header here: Qt code includes it.

#include <memory>
#include <string>

namespace egl {

class SurfacelessContext {
  struct Token {};

 public:
  // Null, with the reason in *why when given, when the platform, its display or the context
  // cannot be had. The new context is not current anywhere.
  static std::unique_ptr<SurfacelessContext> create(std::string* why = nullptr);

  SurfacelessContext(Token, void* display, void* context);
  // Releases the context on the calling thread where it is current there, then destroys it.
  ~SurfacelessContext();
  SurfacelessContext(const SurfacelessContext&) = delete;
  SurfacelessContext& operator=(const SurfacelessContext&) = delete;

  // Binds the OpenGL API and makes this context current on the calling thread until something
  // else is made current.
  bool makeCurrent();

  void* display() const { return m_display; }
  void* handle() const { return m_context; }

  class Scope {
   public:
    explicit Scope(SurfacelessContext& context);
    // Puts back the thread's saved API binding and current context.
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // False when the context could not be made current; the thread is then as it was.
    bool ok() const { return m_ok; }
    // The EGL error of a failed switch, 0 otherwise.
    int error() const { return m_error; }

   private:
    SurfacelessContext& m_context;
    bool m_ok = false;
    bool m_switched = false;
    int m_error = 0;
    unsigned m_api = 0;
    void* m_display = nullptr;
    void* m_previous = nullptr;
    void* m_draw = nullptr;
    void* m_read = nullptr;
  };

 private:
  void* m_display;
  void* m_context;
};

}  // namespace egl
