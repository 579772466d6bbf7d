#pragma once
// What a RenderContext holds; the kit's own files reach it, callers do not.

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "GLState.h"
#include "Geometry.h"
#include "MatrixStack.h"
#include "ProgramCache.h"

namespace scene {
class RenderContext;
class RenderTexture;
}

namespace scene::detail {

// The bindings a render target's begin() replaced, restored by its end().
struct SavedTarget {
  const RenderTexture* target = nullptr;
  int drawFramebuffer = 0;
  int readFramebuffer = 0;
  int viewport[4] = {0, 0, 0, 0};
  bool scissor = false;
  // The scissor box, saved only when begin() set one.
  bool clipped = false;
  int scissorBox[4] = {0, 0, 0, 0};
};

struct ContextState {
  Size window;
  float pixelRatio = 1;
  double time = 0;
  bool timeVaryingDraws = false;
  MatrixStack projection;
  MatrixStack modelView;
  ProgramCache programs;
  std::mt19937 random{0x7a3c5e1u};

  // The kit's vertex array and the buffer every draw streams into.
  unsigned vertexArray = 0;
  unsigned vertexBuffer = 0;
  std::vector<float> staging;

  // GL state cache; "known" false means the next call asks GL or sets the state outright.
  bool programKnown = false;
  unsigned program = 0;
  struct BoundTexture {
    bool known = false;
    unsigned texture = 0;
  };
  std::array<BoundTexture, gl::kTextureUnits> textures;  // by unit
  bool attribsKnown = false;
  unsigned enabledAttribs = 0;
  std::uint64_t draws = 0;

  std::vector<SavedTarget> targets;

  // Drawing primitives.
  Color4F drawColor{1, 1, 1, 1};
  float pointSize = 1;
};

// The current context; aborts with a message when there is none (a host fault).
RenderContext& requireContext(const char* caller);
ContextState& requireState(const char* caller);

}  // namespace scene::detail
