#include "EglContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace test {

namespace {
#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif
}  // namespace

EglContext::EglContext() {
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    m_error = "EGL_MESA_platform_surfaceless missing";
    return;
  }
  EGLDisplay dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
    m_error = "no surfaceless EGL display";
    return;
  }
  m_display = dpy;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    m_error = "eglBindAPI(EGL_OPENGL_API) failed";
    return;
  }
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                            EGL_CONTEXT_MINOR_VERSION, 0,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                            EGL_NONE};
  EGLContext ctx = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (ctx == EGL_NO_CONTEXT) {
    m_error = "eglCreateContext failed";
    return;
  }
  m_context = ctx;
  if (!makeCurrent()) {
    eglDestroyContext(dpy, ctx);
    m_context = nullptr;
    m_error = "eglMakeCurrent failed";
  }
}

EglContext::~EglContext() {
  if (m_display) {
    if (m_context) {
      if (eglGetCurrentContext() == m_context) {
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      eglDestroyContext(m_display, m_context);
    }
    // The display is shared by every context of the process: it is never terminated here.
  }
}

bool EglContext::makeCurrent() {
  return m_context &&
         eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

}  // namespace test
