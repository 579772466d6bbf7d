// The flat boundary over canvas handles. Each function checks its handle, enters recording mode
// where the change is logged, forwards to one canvas operation and turns any exception into its
// failure result, so nothing thrown crosses into C callers.

#include "docapi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>

#include "AffineTransform.h"
#include "Corvelapi.h"
#include "Database.h"
#include "DocHandleRegistry.h"
#include "ImageFilterInfo.h"
#include "PaintCanvas.h"

namespace {

enum Accept { kCanvasOnly, kCanvasOrPlayback, kPlaybackOnly };

void Report(const char* function, const char* what) {
  std::fprintf(stdout, "%s: %s\n", function, what);
  std::fflush(stdout);
}

// Runs body(canvas) on the handle's canvas; fail when the handle is refused or body throws.
template <class R, class Body>
R Call(const char* function, CANVAS_HANDLE handle, Accept accept, R fail, Body&& body) {
  CPaintCanvas* canvas = CDocHandleRegistry::Instance().Find(
      handle, accept != kPlaybackOnly, accept != kCanvasOnly);
  if (!canvas) {
    Report(function, "bad handle");
    return fail;
  }
  try {
    return body(*canvas);
  } catch (const std::exception& e) {
    Report(function, e.what());
  } catch (...) {
    Report(function, "unknown exception");
  }
  return fail;
}

// The void form: returns nothing either way.
template <class Body>
void CallVoid(const char* function, CANVAS_HANDLE handle, Accept accept, Body&& body) {
  Call(function, handle, accept, 0, [&](CPaintCanvas& c) {
    body(c);
    return 0;
  });
}

// A change that is logged: recording mode first, also when the change then fails.
template <class R, class Body>
R Rec(const char* function, CANVAS_HANDLE handle, R fail, Body&& body) {
  return Call(function, handle, kCanvasOnly, fail, [&](CPaintCanvas& c) {
    c.SetRecordMode(1);
    return body(c);
  });
}

// Handle-free functions: the same exception wall.
template <class R, class Body>
R Guard(const char* function, R fail, Body&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    Report(function, e.what());
  } catch (...) {
    Report(function, "unknown exception");
  }
  return fail;
}

// At most DOC_STRING_MAX - 1 bytes and the NUL; nothing for a null buffer.
void CopyBounded(const std::string& text, char* buffer) {
  if (!buffer) return;
  const std::size_t n = std::min<std::size_t>(text.size(), DOC_STRING_MAX - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

std::string Str(const char* text) { return text ? std::string(text) : std::string(); }

CANVAS_HANDLE CreateCanvas(const char* path, DOC_CALLBACK callback, int x, int y, int w, int h,
                           int width, int height) {
  return Guard<CANVAS_HANDLE>("Doc_CreateWithSize", nullptr, [&]() -> CANVAS_HANDLE {
    auto* canvas = new CPaintCanvas(Str(path), x, y, w, h, callback, width, height);
    // A document that stores nothing must not pass for a working one.
    if (!canvas->GetDatabase() || !canvas->GetDatabase()->IsOpen()) {
      delete canvas;
      Report("Doc_CreateWithSize", "document file cannot be opened");
      return nullptr;
    }
    return CDocHandleRegistry::Instance().Add(DocHandleKind::Canvas, canvas);
  });
}

// Out of the live set first, so no later call reaches the canvas being destroyed.
void DestroyCell(const char* function, DocHandle* cell, DocHandleKind kind) {
  if (!CDocHandleRegistry::Instance().Remove(cell, kind)) {
    Report(function, "bad handle");
    return;
  }
  Guard(function, 0, [&] {
    delete cell->canvas;
    return 0;
  });
  delete cell;
}

const _structAlgorithmItem* FilterItem(int index) {
  return GetImageFilterInfo()->GetItem(index);
}

}  // namespace

extern "C" {

// ---- document life cycle ---------------------------------------------------------------------

CANVAS_HANDLE Doc_Create(const char* path, DOC_CALLBACK callback, int x, int y, int w, int h) {
  return CreateCanvas(path, callback, x, y, w, h, 1024, 1024);
}

CANVAS_HANDLE Doc_CreateWithSize(const char* path, DOC_CALLBACK callback, int x, int y, int w,
                                 int h, int canvasWidth, int canvasHeight) {
  return CreateCanvas(path, callback, x, y, w, h, canvasWidth, canvasHeight);
}

int Doc_GetCanvasSize(CANVAS_HANDLE h, int* width, int* height) {
  return Call("Doc_GetCanvasSize", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.GetCanvasSize(width, height); });
}

void Doc_Destroy(CANVAS_HANDLE h) { DestroyCell("Doc_Destroy", h, DocHandleKind::Canvas); }

int Doc_Flush(CANVAS_HANDLE h) {
  return Call("Doc_Flush", h, kCanvasOnly, -1, [](CPaintCanvas& c) {
    CDatabase* db = c.GetDatabase();
    if (!db || !db->IsOpen()) return -1;
    db->WaitQueuesEmpty();
    return 0;
  });
}

// ---- undo and redo ---------------------------------------------------------------------------

int Doc_UndoStroke(CANVAS_HANDLE h) {
  return Call("Doc_UndoStroke", h, kCanvasOnly, -1, [](CPaintCanvas& c) { return c.UndoStroke(); });
}

int Doc_RedoStroke(CANVAS_HANDLE h) {
  return Call("Doc_RedoStroke", h, kCanvasOnly, -1, [](CPaintCanvas& c) { return c.RedoStroke(); });
}

// ---- brushes and strokes ---------------------------------------------------------------------

CR_HBRUSH Doc_Brush_Create(CANVAS_HANDLE h, const char* path) {
  return Call<CR_HBRUSH>("Doc_Brush_Create", h, kCanvasOnly, nullptr,
                         [&](CPaintCanvas& c) { return c.Brush_Create(Str(path)); });
}

CR_HBRUSH Doc_Brush_CreateFromPackage(CANVAS_HANDLE h, const char* entry) {
  return Call<CR_HBRUSH>("Doc_Brush_CreateFromPackage", h, kCanvasOnly, nullptr,
                         [&](CPaintCanvas& c) { return c.Brush_CreateFromPackage(Str(entry)); });
}

void Doc_Brush_Destroy(CANVAS_HANDLE h, CR_HBRUSH brush) {
  CallVoid("Doc_Brush_Destroy", h, kCanvasOnly, [&](CPaintCanvas& c) { c.Brush_Destroy(brush); });
}

void Doc_Brush_SetParam(CANVAS_HANDLE h, CR_HBRUSH brush, int index, float value) {
  CallVoid("Doc_Brush_SetParam", h, kCanvasOnly,
           [&](CPaintCanvas& c) { c.Brush_SetParam(brush, index, value); });
}

float Doc_Brush_GetParam(CANVAS_HANDLE h, CR_HBRUSH brush, int index) {
  return Call("Doc_Brush_GetParam", h, kCanvasOnly, 0.0f,
              [&](CPaintCanvas& c) { return c.Brush_GetParam(brush, index); });
}

void Doc_BeginOneStroke(CANVAS_HANDLE h) {
  Rec("Doc_BeginOneStroke", h, 0, [](CPaintCanvas& c) {
    c.BeginOneStroke();
    return 0;
  });
}

void Doc_StrokeTo(CANVAS_HANDLE h, CR_HBRUSH brush, uint32_t colour, int x, int y, float pressure,
                  float interval) {
  CallVoid("Doc_StrokeTo", h, kCanvasOnly, [&](CPaintCanvas& c) {
    DirtyCellMap dirty;  // the caller learns nothing of the changed cells
    c.StrokeTo(brush, colour, x, y, pressure, interval, &dirty);
  });
}

void Doc_EndOneStroke(CANVAS_HANDLE h) {
  CallVoid("Doc_EndOneStroke", h, kCanvasOnly, [](CPaintCanvas& c) { c.EndOneStroke(); });
}

void Doc_LayerBeginOneStroke(CANVAS_HANDLE h, int id) {
  Rec("Doc_LayerBeginOneStroke", h, 0, [&](CPaintCanvas& c) {
    c.LayerBeginOneStroke(id);
    return 0;
  });
}

void Doc_LayerEndOneStroke(CANVAS_HANDLE h, int id) {
  CallVoid("Doc_LayerEndOneStroke", h, kCanvasOnly,
           [&](CPaintCanvas& c) { c.LayerEndOneStroke(id); });
}

// ---- display, view and refresh ---------------------------------------------------------------
// The view, drawing, compose and view-mapping operations wait for the canvas's display part;
// until then they give their failure result.

void Doc_RefreshDisplay(CANVAS_HANDLE h) {
  CallVoid("Doc_RefreshDisplay", h, kCanvasOrPlayback,
           [](CPaintCanvas& c) { c.RefreshDisplay(); });
}

void Doc_Display(CANVAS_HANDLE h, int, int, int, int) {
  CallVoid("Doc_Display", h, kCanvasOnly, [](CPaintCanvas&) {});
}

void Doc_DisplayRect(CANVAS_HANDLE h, float, float, float, float, float, float, float, float) {
  CallVoid("Doc_DisplayRect", h, kCanvasOrPlayback, [](CPaintCanvas&) {});
}

int Doc_GetViewRect(CANVAS_HANDLE h, int*, int*, int*, int*) {
  return Call("Doc_GetViewRect", h, kCanvasOnly, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_SetViewRect(CANVAS_HANDLE h, int, int, int, int) {
  return Call("Doc_SetViewRect", h, kCanvasOrPlayback, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_RefreshLayers(CANVAS_HANDLE h) {
  return Call("Doc_RefreshLayers", h, kCanvasOrPlayback, -1, [](CPaintCanvas& c) {
    c.RefreshLayers(false);
    return 0;
  });
}

int Doc_RefreshActiveLayer(CANVAS_HANDLE h) {
  return Call("Doc_RefreshActiveLayer", h, kCanvasOnly, -1, [](CPaintCanvas& c) {
    c.RefreshLayers(true);
    return 0;
  });
}

int Doc_WaitRefreshDone(CANVAS_HANDLE h) {
  return Call("Doc_WaitRefreshDone", h, kCanvasOnly, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_ComposeVisibleLayers(CANVAS_HANDLE h) {
  return Call("Doc_ComposeVisibleLayers", h, kCanvasOnly, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_StopLayerLoaders(CANVAS_HANDLE h) {
  return Call("Doc_StopLayerLoaders", h, kCanvasOnly, -1, [](CPaintCanvas& c) {
    c.StopLayerLoaders();
    return 0;
  });
}

int Doc_GetBoundRect(CANVAS_HANDLE h, int id, int* x, int* y, int* w, int* hgt) {
  return Call("Doc_GetBoundRect", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    // Canvas coordinates: the layer's bounds moved by its offset; for -1 their union.
    int left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    const int count = id == -1 ? c.Layer_GetCount() + 1 : 1;
    for (int i = 0; i < count; ++i) {
      const int layerID = id == -1 ? c.Layer_GetIDByOrder(i) : id;
      if (layerID < 0 || (id == -1 && layerID == DOC_SELECTION_LAYER_ID)) continue;
      const LayerRect r = c.Layer_GetBounds(layerID);
      int ox = 0, oy = 0;
      if (c.Layer_GetOffset(layerID, &ox, &oy) != 0 || r.w <= 0 || r.h <= 0) continue;
      const int l = r.x + ox, t = r.y + oy;
      if (!any) {
        left = l, top = t, right = l + r.w, bottom = t + r.h;
        any = true;
      } else {
        left = std::min(left, l), top = std::min(top, t);
        right = std::max(right, l + r.w), bottom = std::max(bottom, t + r.h);
      }
    }
    if (x) *x = left;
    if (y) *y = top;
    if (w) *w = right - left;
    if (hgt) *hgt = bottom - top;
    return 0;
  });
}

void Doc_CanvasToView(CANVAS_HANDLE h, float*) {
  CallVoid("Doc_CanvasToView", h, kCanvasOnly, [](CPaintCanvas&) {});
}

void Doc_ViewToCanvas(CANVAS_HANDLE h, float*) {
  CallVoid("Doc_ViewToCanvas", h, kCanvasOnly, [](CPaintCanvas&) {});
}

// ---- background (waits for the canvas's background operations) ------------------------------

int Doc_SetBackground(CANVAS_HANDLE h, const char*, unsigned char, unsigned char) {
  return Rec("Doc_SetBackground", h, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_GetBackground(CANVAS_HANDLE h, char* buffer) {
  return Call("Doc_GetBackground", h, kCanvasOnly, -1, [&](CPaintCanvas&) {
    CopyBounded("", buffer);
    return -1;
  });
}

int Doc_SetBackgroundRatio(CANVAS_HANDLE h, float, unsigned char) {
  return Rec("Doc_SetBackgroundRatio", h, -1, [](CPaintCanvas&) { return -1; });
}

float Doc_GetBackgroundRatio(CANVAS_HANDLE h) {
  return Call("Doc_GetBackgroundRatio", h, kCanvasOnly, 0.0f, [](CPaintCanvas&) { return 0.0f; });
}

// ---- export (waits for the canvas's export operations) ---------------------------------------

int Doc_GetExportTileCount(CANVAS_HANDLE h, int*, int*, int, int) {
  return Call("Doc_GetExportTileCount", h, kCanvasOnly, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_ExportTileToImageBuf(CANVAS_HANDLE h, uint8_t*, int, int, int*, int*, int, int) {
  return Call("Doc_ExportTileToImageBuf", h, kCanvasOnly, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_ExportAllToImageBuf(CANVAS_HANDLE h, uint8_t*, int*, int*) {
  return Call("Doc_ExportAllToImageBuf", h, kCanvasOnly, -1, [](CPaintCanvas&) { return -1; });
}

// ---- layers ----------------------------------------------------------------------------------

int Doc_Layer_Add(CANVAS_HANDLE h, int position, int type) {
  return Rec("Doc_Layer_Add", h, -1, [&](CPaintCanvas& c) { return c.Layer_Add(position, type); });
}

int Doc_Layer_AddPaint(CANVAS_HANDLE h, int position) {
  return Rec("Doc_Layer_AddPaint", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_Add(position, kLayerTypePaint); });
}

int Doc_Layer_AddImage(CANVAS_HANDLE h, int type, int position, const uint8_t* rgba, int width,
                       int height, int x, int y) {
  return Rec("Doc_Layer_AddImage", h, -1, [&](CPaintCanvas& c) {
    const int id = c.Layer_Add(position, type);
    if (id < 0) return -1;
    c.Layer_SetOffset(id, x, y);
    c.Layer_SetBounds(id, 0, 0, width, height);
    // The pixels land at the layer's origin; the offset places them. The layer stays even when
    // the import fails.
    c.SetRecordMode(1);
    return c.LayerPaint_ImportImageData(id, rgba, width, height, 0, 0);
  });
}

int Doc_LayerPaint_ImportImageData(CANVAS_HANDLE h, int id, const uint8_t* rgba, int width,
                                   int height, int x, int y) {
  return Rec("Doc_LayerPaint_ImportImageData", h, -1, [&](CPaintCanvas& c) {
    return c.LayerPaint_ImportImageData(id, rgba, width, height, x, y);
  });
}

int Doc_Layer_Copy(CANVAS_HANDLE h, int id) {
  return Rec("Doc_Layer_Copy", h, -1, [&](CPaintCanvas& c) { return c.Layer_Copy(id); });
}

int Doc_Layer_ConvertType(CANVAS_HANDLE h, int id, int type) {
  return Rec("Doc_Layer_ConvertType", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_ConvertType(id, type); });
}

int Doc_Layer_Delete(CANVAS_HANDLE h, int id, unsigned char) {
  return Rec("Doc_Layer_Delete", h, -1, [&](CPaintCanvas& c) { return c.Layer_Delete(id); });
}

int Doc_Layer_ChangeOrder(CANVAS_HANDLE h, int id, int position) {
  return Rec("Doc_Layer_ChangeOrder", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_ChangeOrder(id, position); });
}

int Doc_Layer_SetActive(CANVAS_HANDLE h, int id) {
  return Rec("Doc_Layer_SetActive", h, -1, [&](CPaintCanvas& c) { return c.Layer_SetActive(id); });
}

int Doc_Layer_GetActive(CANVAS_HANDLE h) {
  return Call("Doc_Layer_GetActive", h, kCanvasOnly, -1,
              [](CPaintCanvas& c) { return c.Layer_GetActive(); });
}

int Doc_Layer_SetSelectionActive(CANVAS_HANDLE h, unsigned char flag) {
  return Rec("Doc_Layer_SetSelectionActive", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_SetSelectionActive(flag); });
}

int Doc_Layer_GetType(CANVAS_HANDLE h, int id) {
  return Call("Doc_Layer_GetType", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.Layer_GetType(id); });
}

int Doc_Layer_GetOrder(CANVAS_HANDLE h, int id) {
  return Call("Doc_Layer_GetOrder", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.Layer_GetOrder(id); });
}

int Doc_Layer_GetIDByOrder(CANVAS_HANDLE h, int position) {
  return Call("Doc_Layer_GetIDByOrder", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.Layer_GetIDByOrder(position); });
}

int Doc_Layer_GetCount(CANVAS_HANDLE h) {
  return Call("Doc_Layer_GetCount", h, kCanvasOnly, -1,
              [](CPaintCanvas& c) { return c.Layer_GetCount(); });
}

int Doc_Layer_GetOffset(CANVAS_HANDLE h, int id, int* x, int* y) {
  return Call("Doc_Layer_GetOffset", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.Layer_GetOffset(id, x, y); });
}

int Doc_Layer_SetOffset(CANVAS_HANDLE h, int id, int x, int y) {
  return Rec("Doc_Layer_SetOffset", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_SetOffset(id, x, y); });
}

int Doc_Layer_SetMoveOffset(CANVAS_HANDLE h, int, int, int) {
  // The dragging display offset waits for the canvas's display part.
  return Rec("Doc_Layer_SetMoveOffset", h, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_Layer_SetVisible(CANVAS_HANDLE h, int id, unsigned char flag) {
  return Rec("Doc_Layer_SetVisible", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_SetVisible(id, flag); });
}

int Doc_Layer_IsVisible(CANVAS_HANDLE h, int id) {
  return Call("Doc_Layer_IsVisible", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.Layer_IsVisible(id); });
}

int Doc_Layer_SetAlpha(CANVAS_HANDLE h, int id, int alpha, unsigned char commit) {
  return Rec("Doc_Layer_SetAlpha", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_SetAlpha(id, alpha, commit); });
}

int Doc_Layer_GetAlpha(CANVAS_HANDLE h, int id) {
  return Call("Doc_Layer_GetAlpha", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.Layer_GetAlpha(id); });
}

int Doc_Layer_GetThumbnailSize(CANVAS_HANDLE h, int id, int* w, int* hgt) {
  return Call("Doc_Layer_GetThumbnailSize", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.Layer_GetThumbnailSize(id, w, hgt); });
}

int Doc_Layer_GetThumbnail(CANVAS_HANDLE h, int id, uint8_t* rgba) {
  return Call("Doc_Layer_GetThumbnail", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.Layer_GetThumbnail(id, rgba); });
}

int Doc_Layer_Clear(CANVAS_HANDLE h, int id) {
  return Rec("Doc_Layer_Clear", h, -1, [&](CPaintCanvas& c) { return c.Layer_Clear(id); });
}

int Doc_SetCellsColor(CANVAS_HANDLE h, int id, int cx, int cy, uint32_t colour, int columns,
                      int rows) {
  return Call("Doc_SetCellsColor", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    return c.SetCellsColor(id, cx, cy, colour, columns, rows);
  });
}

int Doc_Layer_SetPreviewTransform(CANVAS_HANDLE h, int, float, float, float, float, float, float) {
  // Waits for the canvas's preview transform.
  return Call("Doc_Layer_SetPreviewTransform", h, kCanvasOnly, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_Layer_ClearPreviewTransform(CANVAS_HANDLE h, int) {
  return Call("Doc_Layer_ClearPreviewTransform", h, kCanvasOnly, -1,
              [](CPaintCanvas&) { return -1; });
}

int Doc_Layer_ApplyTransform(CANVAS_HANDLE h, int id, float a, float b, float c, float d, float tx,
                             float ty) {
  return Rec("Doc_Layer_ApplyTransform", h, -1, [&](CPaintCanvas& canvas) {
    return canvas.Layer_ApplyTransform(id, AffineMake(a, b, c, d, tx, ty));
  });
}

// ---- text layers -----------------------------------------------------------------------------

int Doc_Text_SetFont(CANVAS_HANDLE h, int id, const char* path, int size, unsigned encoding) {
  return Rec("Doc_Text_SetFont", h, -1,
             [&](CPaintCanvas& c) { return c.Text_SetFont(id, Str(path), size, encoding); });
}

int Doc_Text_SetText(CANVAS_HANDLE h, int id, const char* text) {
  return Rec("Doc_Text_SetText", h, -1,
             [&](CPaintCanvas& c) { return c.Text_SetText(id, Str(text)); });
}

int Doc_Text_SetFormat(CANVAS_HANDLE h, int id, const TEXT_DRAWING_FORMAT* format,
                       unsigned char commit) {
  return Rec("Doc_Text_SetFormat", h, -1, [&](CPaintCanvas& c) {
    return format ? c.Text_SetFormat(id, *format, commit) : -1;
  });
}

int Doc_Text_SetRenderFlag(CANVAS_HANDLE h, int id, unsigned char flag) {
  return Call("Doc_Text_SetRenderFlag", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.Text_SetRenderFlag(id, flag); });
}

int Doc_Text_GetFont(CANVAS_HANDLE h, int id, char* path, int* size, int* encoding) {
  return Call("Doc_Text_GetFont", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    std::string font;
    c.Text_GetFont(id, &font, size, encoding);
    CopyBounded(font, path);
    return 0;
  });
}

int Doc_Text_GetText(CANVAS_HANDLE h, int id, char* buffer, int n) {
  return Call("Doc_Text_GetText", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    const std::string text = c.Text_GetText(id);
    if (buffer && n >= 0) {
      const std::size_t count = std::min<std::size_t>(text.size(), std::size_t(n));
      std::memcpy(buffer, text.data(), count);
      buffer[count] = '\0';
    }
    return static_cast<int>(text.size());
  });
}

TEXT_DRAWING_FORMAT Doc_Text_GetFormat(CANVAS_HANDLE h, int id) {
  return Call("Doc_Text_GetFormat", h, kCanvasOnly, TEXT_DRAWING_FORMAT{}, [&](CPaintCanvas& c) {
    const TEXT_DRAWING_FORMAT* format = c.Text_GetFormat(id);
    return format ? *format : TEXT_DRAWING_FORMAT{};
  });
}

// ---- layer filter chain (waits for the canvas's filter operations) ---------------------------

int Doc_Layer_GetFilterCount(CANVAS_HANDLE h, int) {
  return Call("Doc_Layer_GetFilterCount", h, kCanvasOnly, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_Layer_AddFilter(CANVAS_HANDLE h, int, const char*) {
  return Rec("Doc_Layer_AddFilter", h, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_Layer_RemoveFilter(CANVAS_HANDLE h, int, int) {
  return Rec("Doc_Layer_RemoveFilter", h, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_Layer_GetFilterName(CANVAS_HANDLE h, int, int, char* buffer) {
  return Call("Doc_Layer_GetFilterName", h, kCanvasOnly, -1, [&](CPaintCanvas&) {
    CopyBounded("", buffer);
    return 0;
  });
}

int Doc_Layer_SetFilterParam(CANVAS_HANDLE h, int, int, int, UNI_VALUE, unsigned char) {
  return Rec("Doc_Layer_SetFilterParam", h, -1, [](CPaintCanvas&) { return -1; });
}

UNI_VALUE Doc_Layer_GetFilterParam(CANVAS_HANDLE h, int, int, int) {
  return Call("Doc_Layer_GetFilterParam", h, kCanvasOnly, UNI_VALUE{},
              [](CPaintCanvas&) { return UNI_VALUE{}; });
}

// ---- cells -----------------------------------------------------------------------------------

uint8_t* Doc_Layer_GetCellBuffer(CANVAS_HANDLE h, int id, int cx, int cy, int flag) {
  return Call<uint8_t*>("Doc_Layer_GetCellBuffer", h, kCanvasOnly, nullptr,
                        [&](CPaintCanvas& c) { return c.Layer_GetCellBuffer(id, cx, cy, flag); });
}

int Doc_Layer_UpdateCell(CANVAS_HANDLE h, int id, int cx, int cy, unsigned char flag) {
  return Rec("Doc_Layer_UpdateCell", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_UpdateCell(id, cx, cy, flag); });
}

int Doc_Layer_SaveCell(CANVAS_HANDLE h, int id, int cx, int cy) {
  return Rec("Doc_Layer_SaveCell", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_SaveCell(id, cx, cy); });
}

int Doc_Layer_CopyToContinuousMemory(CANVAS_HANDLE h, int id, int x, int y, int w, int hgt,
                                     uint8_t* rgba) {
  return Call("Doc_Layer_CopyToContinuousMemory", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    if (rgba && w > 0 && hgt > 0) c.Layer_CopyToContinuousMemory(id, LayerRect{x, y, w, hgt}, rgba);
    return 0;
  });
}

// ---- marks, redraw and plug-ins --------------------------------------------------------------

void Doc_SetTempSign(CANVAS_HANDLE h, unsigned char, float, float, float, float, float, float,
                     float, float, float, float, int) {
  // Waits for the canvas's sign operation.
  CallVoid("Doc_SetTempSign", h, kCanvasOnly, [](CPaintCanvas&) {});
}

int Doc_RequestRedraw(CANVAS_HANDLE h) {
  return Call("Doc_RequestRedraw", h, kCanvasOnly, -1, [](CPaintCanvas& c) {
    c.RequestRedraw();
    return 0;
  });
}

int Doc_Plugin_Register(CANVAS_HANDLE h, SK_PLUGIN_MODULE module, void* parentWindow) {
  return Call("Doc_Plugin_Register", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    c.Plugin_Register(module, h, parentWindow);
    return 0;
  });
}

int Doc_Plugin_Run(CANVAS_HANDLE h, SK_PLUGIN_ID id) {
  return Call("Doc_Plugin_Run", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    c.Plugin_Run(id);
    return 0;
  });
}

int Doc_Plugin_Stop(CANVAS_HANDLE h, SK_PLUGIN_ID id) {
  return Call("Doc_Plugin_Stop", h, kCanvasOrPlayback, -1, [&](CPaintCanvas& c) {
    c.Plugin_Stop(id);
    return 0;
  });
}

int Doc_Plugin_Unregister(CANVAS_HANDLE h, SK_PLUGIN_ID id) {
  return Call("Doc_Plugin_Unregister", h, kCanvasOrPlayback, -1, [&](CPaintCanvas& c) {
    c.Plugin_Unregister(id);
    return 0;
  });
}

int Doc_Plugin_AddEvent(CANVAS_HANDLE h, struct myeventinfo* event) {
  return Call("Doc_Plugin_AddEvent", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    if (event) c.AddPluginEvent(event);
    return 0;
  });
}

// ---- image filter table ----------------------------------------------------------------------

int Doc_Filter_GetCount(void) {
  return Guard("Doc_Filter_GetCount", -1, [] { return GetImageFilterInfo()->GetCount(); });
}

int Doc_Filter_GetCount2(void) { return Doc_Filter_GetCount(); }

int Doc_Filter_GetName(int index, char* buffer) {
  return Guard("Doc_Filter_GetName", -1, [&] {
    const _structAlgorithmItem* item = FilterItem(index);
    CopyBounded(item ? item->strName : std::string(), buffer);
    return item ? 0 : -1;
  });
}

int Doc_Filter_GetParamCount(int index) {
  return Guard("Doc_Filter_GetParamCount", -1, [&] {
    const _structAlgorithmItem* item = FilterItem(index);
    return item ? static_cast<int>(item->vectorParam.size()) - 1 : -1;
  });
}

int Doc_Filter_GetParamCount2(int index) { return Doc_Filter_GetParamCount(index); }

UNI_VARIABLE Doc_Filter_GetParam(int index, int param) {
  return Guard("Doc_Filter_GetParam", UNI_VARIABLE{}, [&] {
    const _structAlgorithmItem* item = FilterItem(index);
    // The index skips the leading "opacity".
    if (!item || param < 0 || std::size_t(param) + 1 >= item->vectorParam.size())
      return UNI_VARIABLE{};
    return item->vectorParam[std::size_t(param) + 1];
  });
}

UNI_VARIABLE Doc_Filter_GetParam2(int index, int param) { return Doc_Filter_GetParam(index, param); }

int Doc_Filter_GetAlgorithmFromName(const char* name, int* index) {
  return Guard("Doc_Filter_GetAlgorithmFromName", -1, [&] {
    int found = 0;
    const int algorithm = GetImageFilterInfo()->GetAlgorithmFromName(Str(name), found);
    if (algorithm != -1 && index) *index = found;
    return algorithm;
  });
}

// ---- brush engine ----------------------------------------------------------------------------

void Doc_RGBToHSV(float* r, float* g, float* b) { CR_RGBToHSV(r, g, b); }
void Doc_HSVToRGB(float* h, float* s, float* v) { CR_HSVToRGB(h, s, v); }
int Doc_BrushEngine_Init(const char* packagePath) {
  return Guard("Doc_BrushEngine_Init", -1, [&] { return CR_Init(packagePath); });
}
int Doc_BrushEngine_Exit(void) {
  return Guard("Doc_BrushEngine_Exit", -1, [] { return CR_Uninit(); });
}

// ---- playback (waits for the playback canvas) ------------------------------------------------

PLAYBACK_HANDLE Doc_Play_Create(const char*, const char*, DOC_CALLBACK) {
  Report("Doc_Play_Create", "playback is not available");
  return nullptr;
}

PLAYBACK_HANDLE Doc_Play_CreateWithRect(const char*, const char*, DOC_CALLBACK, int, int, int,
                                        int) {
  Report("Doc_Play_CreateWithRect", "playback is not available");
  return nullptr;
}

int Doc_Play_Seek(PLAYBACK_HANDLE h, int) {
  return Call("Doc_Play_Seek", h, kPlaybackOnly, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_Play_Step(PLAYBACK_HANDLE h, unsigned char) {
  return Call("Doc_Play_Step", h, kPlaybackOnly, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_Play_GetMaxStroke(PLAYBACK_HANDLE h) {
  return Call("Doc_Play_GetMaxStroke", h, kPlaybackOnly, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_Play_GetEventCount(PLAYBACK_HANDLE h) {
  return Call("Doc_Play_GetEventCount", h, kPlaybackOnly, -1, [](CPaintCanvas&) { return -1; });
}

int Doc_Play_Reset(PLAYBACK_HANDLE h) {
  return Call("Doc_Play_Reset", h, kPlaybackOnly, -1, [](CPaintCanvas&) { return -1; });
}

PLAYBACK_HANDLE Doc_Play_GetState(PLAYBACK_HANDLE h, void*, int*, int*, int*, int*, char*,
                                  float*) {
  return Call<PLAYBACK_HANDLE>("Doc_Play_GetState", h, kPlaybackOnly, nullptr,
                               [&](CPaintCanvas&) { return h; });
}

void Doc_Play_Destroy(PLAYBACK_HANDLE h) {
  DestroyCell("Doc_Play_Destroy", h, DocHandleKind::Playback);
}

int Doc_Play_Reserved(PLAYBACK_HANDLE, int) { return 0; }

// ---- empty entry points ----------------------------------------------------------------------

int Doc_Reserved1(void) { return 0; }
int Doc_Reserved2(void) { return 0; }
int Doc_Reserved3(void) { return 0; }

int Doc_Reserved4(CANVAS_HANDLE h, int, int, int) {
  return Rec("Doc_Reserved4", h, -1, [](CPaintCanvas&) { return 0; });
}

}  // extern "C"
