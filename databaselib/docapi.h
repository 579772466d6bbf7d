#ifndef TAMLIVO_DOCAPI_H
#define TAMLIVO_DOCAPI_H
/* The painting document library's public boundary: plain records, two opaque handles and the
 * flat Doc_ functions. Valid C11 and C++20.
 *
 * Handles are checked: a null, unknown, destroyed or wrong-kind handle gives the function's
 * failure result (-1, null, 0.0f, a zero record or nothing) and one line on the standard output.
 * Only Doc_GetBoundRect and Doc_Layer_CopyToContinuousMemory may be called from a thread other
 * than the one that owns the GL context; Doc_Destroy must not overlap a call on the same handle. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* Default member initialisers for C++ code; C callers zero records themselves. */
#define DOC_INIT(value) = value
extern "C" {
#else
#define DOC_INIT(value)
#endif

/* ---- results and constants ------------------------------------------------------------------ */
enum {
  DOC_OK = 0,
  DOC_ERR_NO_LAYER = -1,     /* no such layer, nothing to do, end of the log, bad handle */
  DOC_ERR_LAYER_TYPE = -2,   /* a text layer where a raster layer is needed, or the reverse */
  DOC_ERR_EMPTY_TEXT = -3,   /* a text layer with an empty bound rectangle cannot be converted */
  DOC_ERR_FONT = -4,         /* Doc_Text_SetFont: the font file could not be used */
  DOC_ERR_NOT_STORED = -5,   /* the document file could not store the work: nothing changed
                                (Doc_GetStoreFailure says why) */
  DOC_ERR_REDO_LAYER = -10,  /* redo of a stroke whose layer is gone */
  DOC_ERR_UNDO_LAYER = -32   /* undo of a stroke whose layer is gone */
};

enum {
  DOC_LAYER_PAINT = 0,
  DOC_LAYER_TEXT = 1,
  DOC_LAYER_IMAGE = 2,
  DOC_LAYER_SELECTION = 3,
  DOC_SELECTION_LAYER_ID = 99999
};

/* Host callback codes (code, value). */
enum {
  DOC_CB_REDRAW_CODE = 1, DOC_CB_REDRAW_VALUE = 0,      /* drawing thread */
  DOC_CB_LOADER_CODE = 0, DOC_CB_LOADER_BATCH = 2,      /* loader thread: cells waiting */
  DOC_CB_LOADER_DONE = 100,                             /* loader thread: finished */
  DOC_CB_LOADED_CODE = 2, DOC_CB_LOADED_VALUE = 2       /* drawing thread: load applied */
};

/* Room callers give every string buffer; copies write at most DOC_STRING_MAX - 1 bytes. */
#define DOC_STRING_MAX 512

/* Follows the system's "No space left on device" in a reason when it is the disk's inodes that
 * are used up: no more files can be made there, whatever bytes are free. */
#define DOC_NO_FREE_INODES " (no free inodes)"
/* Follows the system's "No such file or directory" in a store's reason when the document's folder
 * had been removed and the document has been made again there: work can go on. */
#define DOC_FOLDER_MADE_AGAIN " (folder made again)"
/* A store's reason when another file has taken the document's place at its path (another program
 * wrote or moved one there): the document cannot be written there any more. */
#define DOC_FILE_REPLACED "Document file replaced by another"

/* The host's notification function: (code, value). The library ignores the result. (1, 0) and
 * (2, 2) come on the drawing thread, (0, 2) and (0, 100) on a layer's loader thread; it must
 * return promptly and must not call back into the document from a loader thread. */
typedef int (*DOC_CALLBACK)(int code, int value);

/* ---- records -------------------------------------------------------------------------------- */

/* The drawing format of a text layer: twenty four-byte fields, crossing the facade by value.
 * TxtMode 1 lays the text in a block, other values along the Bezier path BP (layer coordinates);
 * Align 0-3. */
typedef struct TEXT_DRAWING_FORMAT {
  uint32_t FontColor DOC_INIT(0); /* packed RGBA, red in the low byte */
  uint32_t EdgeColor DOC_INIT(0);
  int32_t TxtMode DOC_INIT(0);
  float Spacing DOC_INIT(0.0f);
  float BPx0 DOC_INIT(0.0f);
  float BPy0 DOC_INIT(0.0f);
  float BPx1 DOC_INIT(0.0f);
  float BPy1 DOC_INIT(0.0f);
  float BPx2 DOC_INIT(0.0f);
  float BPy2 DOC_INIT(0.0f);
  float BPx3 DOC_INIT(0.0f);
  float BPy3 DOC_INIT(0.0f);
  int32_t bEdge DOC_INIT(0);
  int32_t bEFilled DOC_INIT(0);
  float EScale DOC_INIT(0.0f);
  float EWidth DOC_INIT(0.0f);
  int32_t Align DOC_INIT(0);
  int32_t LineW DOC_INIT(0);
  float LineS DOC_INIT(0.0f);
  int32_t TextStyleIndex DOC_INIT(0);
} TEXT_DRAWING_FORMAT;

#define DOC_UNI_NAME_SIZE 100
#define DOC_UNI_VALUE_SIZE 512

/* One filter parameter value: a number or colour in the first four bytes, or a zero-terminated
 * text. */
typedef union UNI_VALUE {
  int32_t nValue;
  float fValue;
  uint32_t uValue;
  char szValue[DOC_UNI_VALUE_SIZE];
} UNI_VALUE;

/* nType: 0 int, 1 float, 2 text, 3 RGBA colour, 4 RGB colour, 8 text. */
typedef struct UNI_VARIABLE {
  char szName[DOC_UNI_NAME_SIZE];
  int32_t nType;
  UNI_VALUE value;
  int32_t nRangeFlags;
  UNI_VALUE defValue;
  UNI_VALUE maxValue;
  UNI_VALUE minValue;
} UNI_VARIABLE;

/* A point (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty). */
typedef struct AFFINE_TRANSFORM {
  float a, b, c, d, tx, ty;
} AFFINE_TRANSFORM;

/* One row of the event log; its definition stays with the library. Plug-ins only pass it on. */
struct myeventinfo;

typedef void* (*PFN_PLUGIN_CREATE)(void* document, void* parentWindow);
typedef int (*PFN_PLUGIN_CALL)(void* instance);
typedef int (*PFN_PLUGIN_EVENT)(void* instance, struct myeventinfo* event);
typedef const char* (*PFN_PLUGIN_TEXT)(void* instance);

/* The entry functions a plug-in hands to its host: twelve pointer-sized words. Given a null
 * instance the int entries return -1, pfnIsActive 1 and the getters 0. */
typedef struct SK_PLUGIN_MODULE {
  void* hPlugin DOC_INIT(NULL); /* filled in by the host at registration */
  PFN_PLUGIN_CREATE pfnCreate DOC_INIT(NULL);
  PFN_PLUGIN_CALL pfnRelease DOC_INIT(NULL);
  PFN_PLUGIN_CALL pfnRun DOC_INIT(NULL);
  PFN_PLUGIN_CALL pfnStop DOC_INIT(NULL);
  PFN_PLUGIN_EVENT pfnUndo DOC_INIT(NULL);
  PFN_PLUGIN_EVENT pfnRedo DOC_INIT(NULL);
  PFN_PLUGIN_EVENT pfnPlay DOC_INIT(NULL);
  PFN_PLUGIN_CALL pfnIsActive DOC_INIT(NULL);
  PFN_PLUGIN_TEXT pfnGetPluginVersion DOC_INIT(NULL);
  PFN_PLUGIN_CALL pfnGetPluginID DOC_INIT(NULL);
  PFN_PLUGIN_TEXT pfnGetPluginName DOC_INIT(NULL);
} SK_PLUGIN_MODULE;

typedef int SK_PLUGIN_ID;

#ifdef __cplusplus
#define DOC_STATIC_ASSERT static_assert
#else
#define DOC_STATIC_ASSERT _Static_assert
#endif
DOC_STATIC_ASSERT(sizeof(TEXT_DRAWING_FORMAT) == 80, "twenty four-byte fields");
DOC_STATIC_ASSERT(sizeof(UNI_VALUE) == 512, "a 512-byte value");
DOC_STATIC_ASSERT(sizeof(UNI_VARIABLE) == 2156, "records are stored and copied whole");
DOC_STATIC_ASSERT(sizeof(AFFINE_TRANSFORM) == 24, "six floats");
DOC_STATIC_ASSERT(sizeof(SK_PLUGIN_MODULE) == 12 * sizeof(void*), "twelve pointer-sized words");

/* ---- handles -------------------------------------------------------------------------------- */
typedef struct CR_BRUSH* CR_HBRUSH; /* the brush engine's brush handle */
typedef struct DocHandle* CANVAS_HANDLE;
typedef struct DocHandle* PLAYBACK_HANDLE;

/* ---- document life cycle -------------------------------------------------------------------- */
/* Creates the document file at path (or opens the one there) without a canvas or a GL context,
 * and closes it: 0 when it holds a document, so that a canvas can be made on it; -1 with the
 * reason copied into the buffer (DOC_STRING_MAX bytes; the system's, "No space left on device",
 * where there is one) when it cannot be created or written. A file this call made and could not
 * write is removed. */
int Doc_CreateFile(const char* path, char* reason);
/* 1 when another running program holds the document file at path open for writing (its working
 * document: no other may be made in its place), else 0, also when there is no file there. */
int Doc_FileHeldElsewhere(const char* path);
/* Null when the document file cannot be opened or created. */
CANVAS_HANDLE Doc_Create(const char* path, DOC_CALLBACK callback, int x, int y, int w, int h);
CANVAS_HANDLE Doc_CreateWithSize(const char* path, DOC_CALLBACK callback, int x, int y, int w,
                                 int h, int canvasWidth, int canvasHeight);
int Doc_GetCanvasSize(CANVAS_HANDLE h, int* width, int* height);
void Doc_Destroy(CANVAS_HANDLE h);
/* 0 once every cell, event and layer row queued so far is stored, in the file at its path (made
 * again there when its folder was removed); -1 when the file cannot store them (Doc_GetStoreFailure
 * says why: they stay queued and are tried again), for a bad handle or a file not open. */
int Doc_Flush(CANVAS_HANDLE h);
/* Why the document file last failed to store work, as the system says it ("No space left on
 * device"); copies it into the buffer (DOC_STRING_MAX bytes) and returns its length, 0 when
 * nothing failed. */
int Doc_GetStoreFailure(CANVAS_HANDLE h, char* buffer);

/* ---- changes stored whole ----------------------------------------------------------------- */
/* Every logging function and every stroke bracket is stored whole or taken back whole. A host
 * brackets a run of calls the same way: Doc_BeginChange enters recording mode and opens the change
 * (0, or DOC_ERR_NOT_STORED when earlier work is not stored: nothing done, no change open);
 * Doc_EndChange stores it (0) or takes it back (DOC_ERR_NOT_STORED): layers, their properties and
 * pictures, the background and the history return to what they were at Doc_BeginChange.
 * Doc_CancelChange takes it back in any case. Changes nest; the outermost decides. A function
 * inside a change that cannot be stored still returns its own result. */
int Doc_BeginChange(CANVAS_HANDLE h);
int Doc_EndChange(CANVAS_HANDLE h);
void Doc_CancelChange(CANVAS_HANDLE h);

/* ---- undo and redo -------------------------------------------------------------------------- */
/* Both return DOC_ERR_NOT_STORED, doing nothing, while work is not stored (the history they read
 * is the file's) and when the step itself cannot be stored: it is taken back. */
int Doc_UndoStroke(CANVAS_HANDLE h);
int Doc_RedoStroke(CANVAS_HANDLE h);

/* ---- brushes and strokes -------------------------------------------------------------------- */
CR_HBRUSH Doc_Brush_Create(CANVAS_HANDLE h, const char* path);
CR_HBRUSH Doc_Brush_CreateFromPackage(CANVAS_HANDLE h, const char* entry);
/* The functions taking a brush refuse a null one: one line, the failure result, nothing drawn
 * or logged. */
void Doc_Brush_Destroy(CANVAS_HANDLE h, CR_HBRUSH brush);
void Doc_Brush_SetParam(CANVAS_HANDLE h, CR_HBRUSH brush, int index, float value);
float Doc_Brush_GetParam(CANVAS_HANDLE h, CR_HBRUSH brush, int index);
void Doc_BeginOneStroke(CANVAS_HANDLE h);
void Doc_StrokeTo(CANVAS_HANDLE h, CR_HBRUSH brush, uint32_t colour, int x, int y, float pressure,
                  float interval);
void Doc_EndOneStroke(CANVAS_HANDLE h);
void Doc_LayerBeginOneStroke(CANVAS_HANDLE h, int id);
void Doc_LayerEndOneStroke(CANVAS_HANDLE h, int id);

/* ---- display, view and refresh (the playback handle is accepted where marked) ---------------- */
void Doc_RefreshDisplay(CANVAS_HANDLE h); /* also playback */
/* 1 while a refresh runs or a background picture is on its way, so that Doc_RefreshDisplay has a
 * step to take; 0 when the display is done or waits for a refresh to be started; -1 for a bad
 * handle. Also playback. */
int Doc_IsRefreshing(CANVAS_HANDLE h);
void Doc_Display(CANVAS_HANDLE h, int x, int y, int w, int hgt);
void Doc_DisplayRect(CANVAS_HANDLE h, float sx0, float sy0, float sx1, float sy1, float dx0,
                     float dy0, float dx1, float dy1); /* also playback */
int Doc_GetViewRect(CANVAS_HANDLE h, int* x, int* y, int* w, int* hgt);
int Doc_SetViewRect(CANVAS_HANDLE h, int x, int y, int w, int hgt); /* also playback */
int Doc_RefreshLayers(CANVAS_HANDLE h);                             /* also playback */
int Doc_RefreshActiveLayer(CANVAS_HANDLE h);
int Doc_WaitRefreshDone(CANVAS_HANDLE h);
int Doc_ComposeVisibleLayers(CANVAS_HANDLE h);
int Doc_StopLayerLoaders(CANVAS_HANDLE h);
/* Any thread. */
int Doc_GetBoundRect(CANVAS_HANDLE h, int id, int* x, int* y, int* w, int* hgt);
void Doc_CanvasToView(CANVAS_HANDLE h, float point[2]);
void Doc_ViewToCanvas(CANVAS_HANDLE h, float point[2]);

/* ---- background ----------------------------------------------------------------------------- */
/* fromResource: file names a bundle resource; tiled: the picture repeats. Logged. */
int Doc_SetBackground(CANVAS_HANDLE h, const char* file, unsigned char fromResource,
                      unsigned char tiled);
/* Copies at most DOC_STRING_MAX - 1 bytes of the file name ("null" when none) and the NUL. */
int Doc_GetBackground(CANVAS_HANDLE h, char* buffer);
int Doc_SetBackgroundRatio(CANVAS_HANDLE h, float ratio, unsigned char record);
float Doc_GetBackgroundRatio(CANVAS_HANDLE h);

/* ---- export --------------------------------------------------------------------------------- */
int Doc_GetExportTileCount(CANVAS_HANDLE h, int* columns, int* rows, int tileWidth,
                           int tileHeight);
int Doc_ExportTileToImageBuf(CANVAS_HANDLE h, uint8_t* rgba, int column, int row, int* width,
                             int* height, int tileWidth, int tileHeight);
int Doc_ExportAllToImageBuf(CANVAS_HANDLE h, uint8_t* rgba, int* width, int* height);

/* ---- layers --------------------------------------------------------------------------------- */
int Doc_Layer_Add(CANVAS_HANDLE h, int position, int type);
int Doc_Layer_AddPaint(CANVAS_HANDLE h, int position);
int Doc_Layer_AddImage(CANVAS_HANDLE h, int type, int position, const uint8_t* rgba, int width,
                       int height, int x, int y);
int Doc_LayerPaint_ImportImageData(CANVAS_HANDLE h, int id, const uint8_t* rgba, int width,
                                   int height, int x, int y);
int Doc_Layer_Copy(CANVAS_HANDLE h, int id);
int Doc_Layer_ConvertType(CANVAS_HANDLE h, int id, int type);
int Doc_Layer_Delete(CANVAS_HANDLE h, int id, unsigned char flag);
int Doc_Layer_ChangeOrder(CANVAS_HANDLE h, int id, int position);
int Doc_Layer_SetActive(CANVAS_HANDLE h, int id);
int Doc_Layer_GetActive(CANVAS_HANDLE h);
int Doc_Layer_SetSelectionActive(CANVAS_HANDLE h, unsigned char flag);
int Doc_Layer_GetType(CANVAS_HANDLE h, int id);
int Doc_Layer_GetOrder(CANVAS_HANDLE h, int id);
int Doc_Layer_GetIDByOrder(CANVAS_HANDLE h, int position);
int Doc_Layer_GetCount(CANVAS_HANDLE h);
int Doc_Layer_GetOffset(CANVAS_HANDLE h, int id, int* x, int* y);
int Doc_Layer_SetOffset(CANVAS_HANDLE h, int id, int x, int y);
int Doc_Layer_SetMoveOffset(CANVAS_HANDLE h, int id, int x, int y);
int Doc_Layer_SetVisible(CANVAS_HANDLE h, int id, unsigned char flag);
int Doc_Layer_IsVisible(CANVAS_HANDLE h, int id);
int Doc_Layer_SetAlpha(CANVAS_HANDLE h, int id, int alpha, unsigned char commit);
int Doc_Layer_GetAlpha(CANVAS_HANDLE h, int id);
int Doc_Layer_GetThumbnailSize(CANVAS_HANDLE h, int id, int* w, int* hgt);
int Doc_Layer_GetThumbnail(CANVAS_HANDLE h, int id, uint8_t* rgba);
/* Only the rectangle (x, y) w x hgt of the thumbnail, origin bottom-left, into rgba (w x hgt x 4
 * bytes), in the rows and pixels Doc_Layer_GetThumbnail gives for it. -1 when the rectangle is
 * empty or leaves the thumbnail, or rgba is null. */
int Doc_Layer_GetThumbnailRect(CANVAS_HANDLE h, int id, int x, int y, int w, int hgt,
                               uint8_t* rgba);
/* The same rectangle copied on the GPU to the origin of level 0 of the RGBA8 2D texture
 * `texture` of the current GL context, rows as an upload of Doc_Layer_GetThumbnailRect's bytes
 * would place them. -1, nothing copied, as above, for a texture smaller than w x hgt, or without
 * GL 4.5. */
int Doc_Layer_CopyThumbnailRect(CANVAS_HANDLE h, int id, int x, int y, int w, int hgt,
                                unsigned texture);
int Doc_Layer_Clear(CANVAS_HANDLE h, int id);
int Doc_SetCellsColor(CANVAS_HANDLE h, int id, int cx, int cy, uint32_t colour, int columns,
                      int rows);
int Doc_Layer_SetPreviewTransform(CANVAS_HANDLE h, int id, float a, float b, float c, float d,
                                  float tx, float ty);
int Doc_Layer_ClearPreviewTransform(CANVAS_HANDLE h, int id);
int Doc_Layer_ApplyTransform(CANVAS_HANDLE h, int id, float a, float b, float c, float d,
                             float tx, float ty);

/* ---- text layers ---------------------------------------------------------------------------- */
int Doc_Text_SetFont(CANVAS_HANDLE h, int id, const char* path, int size, unsigned encoding);
int Doc_Text_SetText(CANVAS_HANDLE h, int id, const char* text);
int Doc_Text_SetFormat(CANVAS_HANDLE h, int id, const TEXT_DRAWING_FORMAT* format,
                       unsigned char commit);
int Doc_Text_SetRenderFlag(CANVAS_HANDLE h, int id, unsigned char flag);
/* Path: at most DOC_STRING_MAX - 1 bytes and the NUL. */
int Doc_Text_GetFont(CANVAS_HANDLE h, int id, char* path, int* size, int* encoding);
/* At most n bytes and the NUL; returns the whole text's length ("-1" missing, "-2" not text). */
int Doc_Text_GetText(CANVAS_HANDLE h, int id, char* buffer, int n);
TEXT_DRAWING_FORMAT Doc_Text_GetFormat(CANVAS_HANDLE h, int id);

/* ---- layer filter chain (parameter indexes skip the leading opacity) ------------------------ */
int Doc_Layer_GetFilterCount(CANVAS_HANDLE h, int id);
int Doc_Layer_AddFilter(CANVAS_HANDLE h, int id, const char* name);
int Doc_Layer_RemoveFilter(CANVAS_HANDLE h, int id, int index);
int Doc_Layer_GetFilterName(CANVAS_HANDLE h, int id, int index, char* buffer);
int Doc_Layer_SetFilterParam(CANVAS_HANDLE h, int id, int index, int param, UNI_VALUE value,
                             unsigned char record);
UNI_VALUE Doc_Layer_GetFilterParam(CANVAS_HANDLE h, int id, int index, int param);

/* ---- cells ---------------------------------------------------------------------------------- */
uint8_t* Doc_Layer_GetCellBuffer(CANVAS_HANDLE h, int id, int cx, int cy, int flag);
int Doc_Layer_UpdateCell(CANVAS_HANDLE h, int id, int cx, int cy, unsigned char flag);
int Doc_Layer_SaveCell(CANVAS_HANDLE h, int id, int cx, int cy);
/* Any thread. Layer space; 0 always, the buffer untouched for a missing or text layer. */
int Doc_Layer_CopyToContinuousMemory(CANVAS_HANDLE h, int id, int x, int y, int w, int hgt,
                                     uint8_t* rgba);

/* ---- marks, redraw and plug-ins ------------------------------------------------------------- */
/* Window GL coordinates; markId is the handle to highlight. */
void Doc_SetTempSign(CANVAS_HANDLE h, unsigned char show, float x0, float y0, float x1, float y1,
                     float x2, float y2, float x3, float y3, float px, float py, int markId);
int Doc_RequestRedraw(CANVAS_HANDLE h);
/* pfnCreate receives h itself as its document handle. */
int Doc_Plugin_Register(CANVAS_HANDLE h, SK_PLUGIN_MODULE module, void* parentWindow);
int Doc_Plugin_Run(CANVAS_HANDLE h, SK_PLUGIN_ID id);
int Doc_Plugin_Stop(CANVAS_HANDLE h, SK_PLUGIN_ID id);       /* also playback */
int Doc_Plugin_Unregister(CANVAS_HANDLE h, SK_PLUGIN_ID id); /* also playback */
int Doc_Plugin_AddEvent(CANVAS_HANDLE h, struct myeventinfo* event);

/* ---- image filter table (no handle; indexes below the counts) -------------------------------- */
int Doc_Filter_GetCount(void);
int Doc_Filter_GetCount2(void);
int Doc_Filter_GetName(int index, char* buffer);
int Doc_Filter_GetParamCount(int index);
int Doc_Filter_GetParamCount2(int index);
UNI_VARIABLE Doc_Filter_GetParam(int index, int param);
UNI_VARIABLE Doc_Filter_GetParam2(int index, int param);
int Doc_Filter_GetAlgorithmFromName(const char* name, int* index);

/* ---- brush engine (no handle) --------------------------------------------------------------- */
void Doc_RGBToHSV(float* r, float* g, float* b);
void Doc_HSVToRGB(float* h, float* s, float* v);
int Doc_BrushEngine_Init(const char* packagePath);
int Doc_BrushEngine_Exit(void);

/* ---- playback ------------------------------------------------------------------------------- */
PLAYBACK_HANDLE Doc_Play_Create(const char* scratchPath, const char* sourcePath,
                                DOC_CALLBACK callback);
PLAYBACK_HANDLE Doc_Play_CreateWithRect(const char* scratchPath, const char* sourcePath,
                                        DOC_CALLBACK callback, int x, int y, int w, int h);
int Doc_Play_Seek(PLAYBACK_HANDLE h, int eventIndex);
int Doc_Play_Step(PLAYBACK_HANDLE h, unsigned char pointByPoint);
int Doc_Play_GetMaxStroke(PLAYBACK_HANDLE h);
int Doc_Play_GetEventCount(PLAYBACK_HANDLE h);
int Doc_Play_Reset(PLAYBACK_HANDLE h);
PLAYBACK_HANDLE Doc_Play_GetState(PLAYBACK_HANDLE h, void* ignored, int* x, int* y, int* w,
                                  int* hgt, char* brushEntry, float* values);
void Doc_Play_Destroy(PLAYBACK_HANDLE h);
int Doc_Play_Reserved(PLAYBACK_HANDLE h, int value);

/* ---- image decoding, files and affine helpers (no handle) ---------------------------------- */
/* With a null buffer: the picture's size in *width and *height. With a buffer of
 * width x |height| x 4 bytes: the picture scaled to that size, RGBA premultiplied; a positive
 * height gives the bottom row first, a negative one the top row first and is written back
 * positive. fromResource: name is a bundle resource file name. format: the bytes are R, G, B, A
 * whatever it says. 0, or -1 when the picture cannot be read or a size is 0. */
int GetImageInfo(const char* name, bool fromResource, int* width, int* height, uint8_t* buffer,
                 int format);
/* Replaces target with a copy of source; false when the copy failed (the old target is gone
 * then) or both name the same file. */
bool CopyFile(const char* source, const char* target);
/* Removes the file when it exists. */
void RemoveFile(const char* path);
AFFINE_TRANSFORM AffineIdentity(void);
/* t applied after a translation by (tx, ty) in its own frame. */
AFFINE_TRANSFORM AffineTranslate(AFFINE_TRANSFORM t, float tx, float ty);
/* t applied after a rotation by angle radians in its own frame. */
AFFINE_TRANSFORM AffineRotate(AFFINE_TRANSFORM t, float angle);

/* ---- empty entry points --------------------------------------------------------------------- */
int Doc_Reserved1(void);
int Doc_Reserved2(void);
int Doc_Reserved3(void);
int Doc_Reserved4(CANVAS_HANDLE h, int a, int b, int c);

#ifdef __cplusplus
}
#endif

#endif /* TAMLIVO_DOCAPI_H */
