#pragma once
// What a Context holds; reached through ContextUse only.

#include <memory>
#include <mutex>
#include <vector>

#include "SurfacelessContext.h"

namespace scene {
class Program;
class RenderContext;
class RenderTexture;
}  // namespace scene

namespace gpufilter::detail {

struct ContextState {
  std::unique_ptr<egl::SurfacelessContext> egl;
  std::unique_ptr<scene::RenderContext> render;
  int maxTextureSize = 0;

  // Recursive: a call made inside another on the same thread neither blocks nor switches again.
  std::recursive_mutex mutex;
  // Guarded by mutex: uses open on the owning thread, and whether the outermost one made the
  // context current.
  int depth = 0;
  bool current = false;

  // Guarded by mutex: GL objects of sources and filters destroyed on a thread that could not make
  // the context current, freed at its next use or its destruction.
  std::vector<unsigned> orphanTextures;
  std::vector<std::shared_ptr<scene::Program>> orphanPrograms;
  std::vector<std::unique_ptr<scene::RenderTexture>> orphanTargets;
};

}  // namespace gpufilter::detail
