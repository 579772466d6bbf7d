/*
 * Sends program, texture and vertex-attribute changes to GL only when they differ from a
 * per-context cache, or when the cache does not know GL's value. The cache is the ContextState of
 * the current RenderContext, which each public call fetches through requireState. Each entry has a
 * known flag. invalidateStateCache, deleteTexture and forgetProgram clear these flags, so the next
 * call sets or asks GL again. drawArrays packs all vertex data into one streamed buffer on the
 * context's own vertex array, then puts back the vertex array and array buffer the caller had
 * bound.
 */
#include "GLState.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cassert>

#include "Program.h"
#include "RenderContext.h"
#include "internal/ContextState.h"

namespace scene::gl {

namespace {

// Enable state belongs to the kit's vertex array, so the bitmask stays valid after the caller's
// vertex array is rebound. While attribsKnown is false, the GL call is always made.
void setAttrib(scene::detail::ContextState& state, unsigned index, bool on) {
  const unsigned bit = 1u << index;
  if (state.attribsKnown && bool(state.enabledAttribs & bit) == on) return;
  if (on) {
    glEnableVertexAttribArray(index);
    state.enabledAttribs |= bit;
  } else {
    glDisableVertexAttribArray(index);
    state.enabledAttribs &= ~bit;
  }
}

// Asks GL only once after the cache was invalidated. Later calls return the cached name.
unsigned currentProgram(scene::detail::ContextState& state) {
  if (!state.programKnown) {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    state.program = GLuint(program);
    state.programKnown = true;
  }
  return state.program;
}

}  // namespace

void useProgram(unsigned program) {
  auto& state = scene::detail::requireState("gl::useProgram");
  if (state.programKnown && state.program == program) return;
  glUseProgram(program);
  state.program = program;
  state.programKnown = true;
}

void bindTexture2D(unsigned texture, unsigned unit) {
  auto& state = scene::detail::requireState("gl::bindTexture2D");
  assert(unit < kTextureUnits && "texture unit out of range");
  // In builds without asserts, an out-of-range unit does nothing at all.
  if (unit >= kTextureUnits) return;
  auto& bound = state.textures[unit];
  if (bound.known && bound.texture == texture) return;
  // Unit 0 is left active, as code that binds by hand expects.
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  if (unit != 0) glActiveTexture(GL_TEXTURE0);
  bound.texture = texture;
  bound.known = true;
}

void deleteTexture(unsigned texture) {
  auto& state = scene::detail::requireState("gl::deleteTexture");
  // Name 0 is never deleted and never clears cache entries.
  if (texture == 0) return;
  for (auto& bound : state.textures) {
    // Only the known flag is cleared. The next bind of a reused name therefore reaches GL even
    // though the stale name still matches.
    if (bound.texture == texture) bound.known = false;
  }
  glDeleteTextures(1, &texture);
}

void drawArrays(unsigned mode, std::span<const float> positions, std::span<const float> texCoords) {
  drawArrays(mode, positions, texCoords, {});
}

void drawArrays(unsigned mode, std::span<const float> positions, std::span<const float> texCoords,
                std::span<const float> colours) {
  auto& state = scene::detail::requireState("gl::drawArrays");
  // Two floats make one vertex, so an odd trailing float is dropped. For example, 7 floats give 3
  // vertices.
  const std::size_t count = positions.size() / 2;
  const bool textured = !texCoords.empty();
  const bool coloured = !colours.empty();
  // Too few texture or colour floats for the vertex count cancels the draw rather than reading
  // past the span.
  if (count == 0 || (textured && texCoords.size() < count * 2) ||
      (coloured && colours.size() < count * 4))
    return;
  // Without a linked program a compatibility context falls back to fixed function.
  if (currentProgram(state) == 0) return;

  GLint previousArray = 0, previousBuffer = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);

  // Data is laid out as positions, then texture coordinates, then colours. For 3 vertices with
  // both extras: floats = 6, total = 6 + 6 + 12 = 24.
  const std::size_t floats = count * 2;
  std::size_t total = floats;
  if (textured) total += floats;
  if (coloured) total += count * 4;
  if (total != floats) {
    state.staging.resize(total);
    float* out = std::copy_n(positions.data(), floats, state.staging.data());
    if (textured) out = std::copy_n(texCoords.data(), floats, out);
    if (coloured) std::copy_n(colours.data(), count * 4, out);
  }
  // With positions alone, no copy is made and the span is uploaded directly.
  const float* data = total != floats ? state.staging.data() : positions.data();

  glBindVertexArray(state.vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, state.vertexBuffer);
  // A fresh store each draw: the driver need not wait for the previous draw to finish.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(total * sizeof(float)), data, GL_STREAM_DRAW);
  glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  setAttrib(state, kAttribPosition, true);
  if (textured) {
    glVertexAttribPointer(kAttribTexCoords, 2, GL_FLOAT, GL_FALSE, 0,
                          reinterpret_cast<const void*>(floats * sizeof(float)));
  }
  // Called even when the attribute is unused, so that a previous draw's enable is turned off.
  setAttrib(state, kAttribTexCoords, textured);
  if (coloured) {
    const std::size_t offset = (textured ? 2 * floats : floats) * sizeof(float);
    glVertexAttribPointer(kAttribColor, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(offset));
  }
  setAttrib(state, kAttribColor, coloured);
  // All three attributes have now been set explicitly, so the mask matches GL.
  state.attribsKnown = true;

  glDrawArrays(mode, 0, GLsizei(count));
  ++state.draws;

  // Restored after the draw, so code that binds by hand finds its own bindings unchanged.
  glBindVertexArray(GLuint(previousArray));
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(previousBuffer));
}

// Does not touch GL. It only makes the next useProgram, bindTexture2D and drawArrays issue their
// calls.
void invalidateStateCache() {
  auto& state = scene::detail::requireState("gl::invalidateStateCache");
  state.programKnown = false;
  for (auto& bound : state.textures) bound.known = false;
  state.attribsKnown = false;
}

std::uint64_t drawCount() { return scene::detail::requireState("gl::drawCount").draws; }

namespace detail {

void forgetProgram(unsigned program) {
  if (auto* context = scene::RenderContext::current()) {
    auto& state = context->state();
    // Only acts when the cached name is this program. Without a current context, nothing happens.
    if (state.program == program) state.programKnown = false;
  }
}

void releaseProgram(unsigned program) {
  auto* context = scene::RenderContext::current();
  if (!context) return;
  // GL keeps a current program's name until another is made current: free it now.
  if (currentProgram(context->state()) == program) useProgram(0);
}

}  // namespace detail

}  // namespace scene::gl
