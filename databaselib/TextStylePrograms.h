#pragma once
// The objects every texture of a canvas needs, made once per canvas in the shared registry: the
// default image filter (algorithm 13, "Opactiy") and the text-style programs 0 ("plain") and
// 11 ("relief") that glyph quads are drawn with.

#include <memory>

namespace scene {
class Program;
}

// Creates whichever of the three is missing for the current canvas. A program that does not link
// is registered all the same (the kit has reported it, and draws nothing with it).
void InitTextStylePrograms();

// The current canvas's program of text style 0 or 11; null for other styles or before
// InitTextStylePrograms.
std::shared_ptr<scene::Program> GetTextStyleProgram(int style);
