/*
 * Wraps the platform's surfaceless EGL context and makes it current at construction; when that
 * fails the context is dropped with an error, so ok() covers both steps.
 */
#include "EglContext.h"

#include "SurfacelessContext.h"

namespace test {

EglContext::EglContext() : m_context(egl::SurfacelessContext::create(&m_error)) {
  if (m_context && !m_context->makeCurrent()) {
    m_context.reset();
    m_error = "eglMakeCurrent failed";
  }
}

EglContext::~EglContext() = default;

bool EglContext::makeCurrent() { return m_context && m_context->makeCurrent(); }

}  // namespace test
