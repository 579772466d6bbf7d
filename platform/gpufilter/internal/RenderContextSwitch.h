#pragma once
// Makes a scene RenderContext current on this thread (or only saves the current one) and puts
// back the one it found.

#include "RenderContext.h"

namespace gpufilter::detail {

class RenderContextSwitch {
 public:
  explicit RenderContextSwitch(scene::RenderContext* next) : m_saved(scene::RenderContext::current()) {
    if (next) next->makeCurrent();
  }
  ~RenderContextSwitch() {
    if (m_saved) {
      m_saved->makeCurrent();
    } else {
      scene::RenderContext::clearCurrent();
    }
  }
  RenderContextSwitch(const RenderContextSwitch&) = delete;
  RenderContextSwitch& operator=(const RenderContextSwitch&) = delete;

 private:
  scene::RenderContext* m_saved;
};

}  // namespace gpufilter::detail
