#pragma once
// The brush engine's flat interface.

#ifdef __cplusplus
extern "C" {
#endif

// Implemented by the host: the 16384 bytes of tile (tx, ty), 64×64 premultiplied RGBA, holding
// the tile's current pixels (zeros when never painted), or null when it cannot be supplied.
// bReadOnly is 1 for a read and 0 when the engine may change the tile.
unsigned char* CR_ProvideTile(void* pProvider, int tx, int ty, int bReadOnly);

#ifdef __cplusplus
}
#endif
