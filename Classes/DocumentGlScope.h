#pragma once
// Makes the painting view's GL context and its scene RenderContext current for one scope, and
// restores what was current before at its end. Every entry into the scene or the painting document
// from outside a frame (menu commands, bus handlers, input, the plug-in's document calls) runs
// inside one, since the document creates and deletes textures in that context.
//
// Main thread only. Scopes nest: one opened while the view's context is already current changes
// nothing. Before the painting view has its context, and after it is gone, a scope does nothing.
// Includes neither Qt nor GL, so Qt-free and plug-in code can open one.
//
// The frame loop draws only frames that would show something new, and whatever an entry from
// outside changes is not tracked: the outermost scope opened outside a frame makes the next frame
// due. The painting view's own frame work opens its scope as a frame's.

namespace scene {
class RenderContext;
}

class DocumentGlScope {
 public:
  enum class Entry { FromOutside, FrameWork };

  explicit DocumentGlScope(Entry entry = Entry::FromOutside);
  ~DocumentGlScope();
  DocumentGlScope(const DocumentGlScope&) = delete;
  DocumentGlScope& operator=(const DocumentGlScope&) = delete;

  // True when the painting view's context is current inside this scope.
  bool isActive() const { return m_active; }

 private:
  bool m_active = false;
  bool m_switchedGl = false;
  bool m_switchedRender = false;
  void* m_previousContext = nullptr;  // QOpenGLContext
  void* m_previousSurface = nullptr;  // QSurface
  scene::RenderContext* m_previousRender = nullptr;
};
