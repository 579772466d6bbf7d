#pragma once
// The brush engine's flat interface: canvases (a tiled surface and a text history of the calls
// made on it) and brushes behind opaque handles, and the one brush package of the process.

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CR_CANVAS* CR_HCANVAS;
typedef struct CR_BRUSH* CR_HBRUSH;

// Implemented by the host: the 16384 bytes of tile (tx, ty), 64×64 premultiplied RGBA, holding
// the tile's current pixels (zeros when never painted), or null when it cannot be supplied.
// bReadOnly is 1 for a read and 0 when the engine may change the tile.
unsigned char* CR_ProvideTile(void* pProvider, int tx, int ty, int bReadOnly);

// Opens the zip brush package at path, closing one already open; its password is read from the
// file of the same name with the extension ".key". 1 when it opened, 0 otherwise (none is then
// open; a null path opens nothing).
int CR_Init(const char* path);
// Closes the package: 0, or -1 when closing failed; 0 when none is open.
int CR_Uninit(void);

void CR_RGBToHSV(float* r, float* g, float* b);
void CR_HSVToRGB(float* h, float* s, float* v);

CR_HCANVAS CR_CreateCanvas(void);
void CR_SetTileProvider(CR_HCANVAS canvas, void* provider);
void CR_DestroyCanvas(CR_HCANVAS canvas);
int CR_GetDirtyCount(CR_HCANVAS canvas);
unsigned char* CR_GetDirtyInfo(CR_HCANVAS canvas, int i, int* tx, int* ty);
void CR_ClearDirty(CR_HCANVAS canvas);
int CR_GetStrokeDirtyCount(CR_HCANVAS canvas);
unsigned char* CR_GetStrokeDirtyInfo(CR_HCANVAS canvas, int i, int* tx, int* ty);
void CR_ClearStrokeDirty(CR_HCANVAS canvas);
void CR_ResetStrokeDirty(CR_HCANVAS canvas);

// A brush from a setting file or a package entry; null when it cannot be read. The brush calls
// log a history line only when given a canvas.
CR_HBRUSH CR_CreateBrush(CR_HCANVAS canvas, const char* path);
CR_HBRUSH CR_CreateBrushFromPackage(CR_HCANVAS canvas, const char* entry_name);
void CR_SetBrushParam(CR_HCANVAS canvas, CR_HBRUSH brush, int item, float value);
float CR_GetBrushParam(CR_HCANVAS canvas, CR_HBRUSH brush, int item);
void CR_DestroyBrush(CR_HCANVAS canvas, CR_HBRUSH brush);

// One input point in canvas pixels; colour 0x00BBGGRR; interval in seconds since the previous
// point, above 5 starting a new stroke, below 0 ending the current one.
void CR_StrokeTo(CR_HCANVAS canvas, CR_HBRUSH brush, unsigned int colour, int x, int y,
                 float pressure, float interval);
void CR_SetBackGround(CR_HCANVAS canvas, const char* path);

int CR_GetEventCount(CR_HCANVAS canvas);
// Copies line nIndex with its terminator into dst (at least 300 bytes): 0, or -1 out of range.
int CR_GetEvent(CR_HCANVAS canvas, int nIndex, char* dst);
int CR_SaveEventsAsText(CR_HCANVAS canvas, const char* path);
// The history in its gzip container at the stream's position: 0, or -1 on failure.
int CR_SaveEventsToFile(CR_HCANVAS canvas, FILE* file);
int GetEventsFromFile(CR_HCANVAS canvas, FILE* file);

#ifdef __cplusplus
}
#endif
