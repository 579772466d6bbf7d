/*
 * Switches the shared painting view's GL context and scene render context in for one scope, and
 * puts the previous ones back in the destructor. A file-wide counter of open scopes makes only the
 * outermost outside entry ask for a frame. A scope that finds no view or context stays inactive
 * and its destructor undoes nothing.
 */
#include "DocumentGlScope.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QThread>
#include <cassert>

#include "CIEAGLView.h"
#include "Director.h"
#include "RenderContext.h"

namespace {
// Counts only active scopes, so the decrement in the destructor is guarded by m_active.
int g_depth = 0;  // active scopes open
}

DocumentGlScope::DocumentGlScope(Entry entry) {
  assert(QThread::currentThread() == QCoreApplication::instance()->thread() && "main thread only");
  CIEAGLView* view = CIEAGLView::shared();
  if (!view || !view->renderContext() || !view->context()) return;
  m_active = true;
  // Outer scope: 0 becomes 1 and a frame is requested. A nested one: 1 becomes 2, and nothing is
  // requested. A FrameWork scope at depth 0 requests nothing either.
  if (g_depth++ == 0 && entry == Entry::FromOutside) scene::Director::shared().setNeedsDisplay();
  QOpenGLContext* current = QOpenGLContext::currentContext();
  if (current != view->context()) {
    m_previousContext = current;
    // The surface is kept because QOpenGLContext::makeCurrent needs one to restore the earlier
    // context.
    m_previousSurface = current ? current->surface() : nullptr;
    view->makeCurrent();
    m_switchedGl = true;
  }
  m_previousRender = scene::RenderContext::current();
  if (m_previousRender != view->renderContext()) {
    view->renderContext()->makeCurrent();
    m_switchedRender = true;
  }
}

DocumentGlScope::~DocumentGlScope() {
  if (m_active) --g_depth;
  // Restores in the reverse order of the constructor: render context first, then GL.
  if (m_switchedRender) {
    if (m_previousRender) {
      m_previousRender->makeCurrent();
    } else {
      scene::RenderContext::clearCurrent();
    }
  }
  if (!m_switchedGl) return;
  auto* previous = static_cast<QOpenGLContext*>(m_previousContext);
  if (previous) {
    previous->makeCurrent(static_cast<QSurface*>(m_previousSurface));
  } else if (CIEAGLView* view = CIEAGLView::shared(); view && view->context()) {
    view->doneCurrent();
  }
}
