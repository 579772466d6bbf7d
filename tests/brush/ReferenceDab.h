#pragma once
// The dab rasterisation written plainly, one pixel at a time, as the oracle for the engine's
// faster one (which must not differ in a single byte) and as the baseline of its benchmark.

namespace brushtest {

void reference_draw_dab_in_tile(unsigned char* tile, int tx, int ty, float x, float y,
                                float radius, float r, float g, float b, float opaque,
                                float hardness, float eraser_target_alpha, float ratio,
                                float angle);

}  // namespace brushtest
