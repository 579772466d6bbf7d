/*
 * Makes desktop OpenGL 3.0 compatibility-profile contexts with no surface on one Mesa surfaceless
 * EGL display, and switches them current. The display is initialised lazily in a function-local
 * static, so its setup, and any failure reason, is decided once per process; after a failure,
 * every create fails the same way. EGL's bound API is per thread and selects which context the
 * current-context calls see, so create, the destructor and Scope each bind EGL_OPENGL_API for
 * their work and put the caller's binding back. Scope also saves the thread's current display,
 * context and surfaces and restores them when it ends.
 */
#include "SurfacelessContext.h"

#include <epoxy/egl.h>

namespace egl {

namespace {

#ifndef EGL_PLATFORM_SURFACELESS_MESA
// Supplies the platform enum when the EGL headers do not define it.
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

struct Display {
  EGLDisplay display = EGL_NO_DISPLAY;
  // Always a string literal, so it outlives every create that copies it into *why.
  const char* why = nullptr;
};

// Once per process. eglGetPlatformDisplay (the EGL 1.5 name) aborts inside epoxy: use the EXT one.
const Display& surfacelessDisplay() {
  // A static local is initialised once, thread-safely, even when several threads call create at
  // the same time.
  static const Display display = [] {
    Display d;
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
      d.why = "EGL_MESA_platform_surfaceless missing";
      return d;
    }
    EGLDisplay dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
      d.why = "no surfaceless EGL display";
      return d;
    }
    d.display = dpy;
    return d;
  }();
  return display;
}

void setWhy(std::string* why, const char* text) {
  // The reason is optional; a null why just drops it.
  if (why) *why = text;
}

}  // namespace

std::unique_ptr<SurfacelessContext> SurfacelessContext::create(std::string* why) {
  const Display& display = surfacelessDisplay();
  if (display.display == EGL_NO_DISPLAY) {
    setWhy(why, display.why);
    return nullptr;
  }
  // The API binding belongs to the thread: leave the caller's as found.
  const EGLenum api = eglQueryAPI();
  // eglCreateContext makes a context of the bound API, so OpenGL must be bound before it.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    setWhy(why, "eglBindAPI(EGL_OPENGL_API) failed");
    return nullptr;
  }
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                            EGL_CONTEXT_MINOR_VERSION, 0,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                            EGL_NONE};
  // No config: a context that never draws to an EGL surface needs none, under
  // EGL_KHR_no_config_context.
  EGLContext context = eglCreateContext(display.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  // Restored whether or not the context was made.
  eglBindAPI(api);
  if (context == EGL_NO_CONTEXT) {
    setWhy(why, "eglCreateContext failed");
    return nullptr;
  }
  return std::make_unique<SurfacelessContext>(Token{}, display.display, context);
}

SurfacelessContext::SurfacelessContext(Token, void* display, void* context)
    : m_display(display), m_context(context) {}

SurfacelessContext::~SurfacelessContext() {
  const EGLenum api = eglQueryAPI();
  eglBindAPI(EGL_OPENGL_API);
  // Releases only when this context is current on the calling thread; with OpenGL bound, the query
  // sees the desktop context.
  if (eglGetCurrentContext() == m_context) {
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(m_display, m_context);
  eglBindAPI(api);
}

bool SurfacelessContext::makeCurrent() {
  return eglBindAPI(EGL_OPENGL_API) &&
         eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

// Every EGL call costs a system call here (the dispatch library checks for a fork each time):
// the scope asks only what it must.
SurfacelessContext::Scope::Scope(SurfacelessContext& context) : m_context(context) {
  m_api = eglQueryAPI();
  // Without the OpenGL API bound, the current-context queries answer for OpenGL ES.
  if (m_api != EGL_OPENGL_API && !eglBindAPI(EGL_OPENGL_API)) {
    // The bind failed, so the API is still as found; m_ok stays false and the destructor changes
    // nothing.
    m_error = eglGetError();
    return;
  }
  m_previous = eglGetCurrentContext();
  // Already current: nothing is switched, and the destructor only rebinds the saved API.
  if (m_previous == context.m_context) {
    m_ok = true;
    return;
  }
  if (m_previous != EGL_NO_CONTEXT) {
    m_display = eglGetCurrentDisplay();
    m_draw = eglGetCurrentSurface(EGL_DRAW);
    m_read = eglGetCurrentSurface(EGL_READ);
  }
  if (eglMakeCurrent(context.m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, context.m_context) != EGL_TRUE) {
    m_error = eglGetError();
    // m_ok stays false, so the destructor will not rebind; the API is put back here.
    if (m_api != EGL_OPENGL_API) eglBindAPI(m_api);
    return;
  }
  m_ok = true;
  m_switched = true;
}

SurfacelessContext::Scope::~Scope() {
  if (m_switched) {
    if (m_previous != EGL_NO_CONTEXT) {
      eglMakeCurrent(m_display, m_draw, m_read, m_previous);
    } else {
      // Nothing was current before: release this one on its own display.
      eglMakeCurrent(m_context.m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
  }
  // Only after success: every failure path has already put the API back itself.
  if (m_ok && m_api != EGL_OPENGL_API) eglBindAPI(m_api);
}

}  // namespace egl
