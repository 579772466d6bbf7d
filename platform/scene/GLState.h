#pragma once
// GL calls through the current RenderContext's state cache. Every kit draw goes through
// drawArrays, which draws nothing while no linked program is current.

#include <cstdint>
#include <span>

namespace scene::gl {

void useProgram(unsigned program);
// Units 0 to kTextureUnits − 1, each with its own cache entry; the active unit is left at 0.
inline constexpr unsigned kTextureUnits = 4;
void bindTexture2D(unsigned texture, unsigned unit);
// Binds on texture unit 0.
inline void bindTexture2D(unsigned texture) { bindTexture2D(texture, 0); }
// Deletes the texture and forgets every unit's cache entry naming it: GL hands the name out again.
void deleteTexture(unsigned texture);
// Streams the vertices (two floats each; texture coordinates likewise, or none) into the
// context's buffer, enables attribute 0 (and 2) on the kit's vertex array, draws and puts the
// vertex array and array buffer bindings back as found.
void drawArrays(unsigned mode, std::span<const float> positions, std::span<const float> texCoords = {});
// The same with four colour floats a vertex on attribute 1; nothing drawn when too few are given.
void drawArrays(unsigned mode, std::span<const float> positions, std::span<const float> texCoords,
                std::span<const float> colours);
// After GL state was changed behind the cache's back (the director calls it each frame).
void invalidateStateCache();
// Draws issued through drawArrays in the current context.
std::uint64_t drawCount();

namespace detail {
// A program whose link failed may have been current: ask GL next time.
void forgetProgram(unsigned program);
// Before deleting a program: makes no program current if it is, so GL can reuse its name.
void releaseProgram(unsigned program);
}

}  // namespace scene::gl
