// The flat boundary over canvas handles: the document life cycle, strokes, the view and its
// drawing, background, export, marks, plug-ins and the handle-free tables. Layers, text, filter
// chains and cells are in DocApiLayers.cpp, playback in DocApiPlayback.cpp.

#include "docapi.h"

#include <filesystem>

#include "AffineTransform.h"
#include "Corvelapi.h"
#include "Database.h"
#include "DocApiCall.h"
#include "DocumentLock.h"
#include "FileRefusal.h"
#include "ImageFilterInfo.h"

using namespace docapi;

namespace {

// Hands out a registry handle only when the canvas's database opened; otherwise the canvas is
// deleted, the reason is reported under the Doc_CreateWithSize name, and null is returned. width
// and height are the canvas size.
CANVAS_HANDLE CreateCanvas(const char* path, DOC_CALLBACK callback, int x, int y, int w, int h,
                           int width, int height) {
  return Guard<CANVAS_HANDLE>("Doc_CreateWithSize", nullptr, [&]() -> CANVAS_HANDLE {
    auto* canvas = new CPaintCanvas(Str(path), x, y, w, h, callback, width, height);
    // A document that stores nothing must not pass for a working one.
    if (!canvas->GetDatabase() || !canvas->GetDatabase()->IsOpen()) {
      // The refusal text is taken before the delete, since the database is reached through the
      // canvas.
      const std::string why = canvas->GetDatabase() ? canvas->GetDatabase()->GetOpenRefusal() : "";
      delete canvas;
      Report("Doc_CreateWithSize", ("document file cannot be opened: " +
                                    (why.empty() ? std::string("cannot read") : why)).c_str());
      return nullptr;
    }
    // From here the canvas is reached through the registry, and Doc_Destroy releases it through
    // the same registry.
    return CDocHandleRegistry::Instance().Add(canvas);
  });
}

// The index is the table's list position, not an algorithm number; null outside the table.
const _structAlgorithmItem* FilterItem(int index) {
  return GetImageFilterInfo()->GetItem(index);
}

}  // namespace

extern "C" {

// ---- document life cycle ---------------------------------------------------------------------

int Doc_CreateFile(const char* path, char* reason) {
  // Checks that a document file can be opened and written, without keeping it open: 0 on success,
  // else -1 with the reason copied into reason.
  return Guard("Doc_CreateFile", -1, [&] {
    const std::string file = Str(path);
    std::error_code ec;
    // Taken before opening, since opening may create the file; only a file that did not exist
    // before is removed on failure.
    const bool existed = std::filesystem::exists(file, ec);
    std::string why;
    {
      // Scoped so the database is closed before any file is removed below.
      const CDatabase db(file);
      if (!db.IsOpen()) {
        why = db.GetOpenRefusal().empty() ? "cannot read" : db.GetOpenRefusal();
      } else if (db.IsReadOnly()) {
        // SQLite opens a file it may not write for reading: no work could be stored in it.
        why = FileRefusal::ofWriting(file);
        // A fixed text when no refusal is known, so reason is never empty when -1 is returned.
        if (why.empty()) why = "attempt to write a readonly database";
      }
    }
    if (why.empty()) return 0;
    // Nothing of a document that could not be made stays behind.
    if (!existed) {
      // The error_code overloads make a missing file or journal no error.
      std::filesystem::remove(file, ec);
      std::filesystem::remove(file + "-journal", ec);
    }
    CopyBounded(why, reason);
    return -1;
  });
}

int Doc_FileHeldElsewhere(const char* path) {
  // 1 when the document's lock is held elsewhere, else 0; 0 is also the fallback given to Guard.
  return Guard("Doc_FileHeldElsewhere", 0, [&] { return DocumentLock::isHeldElsewhere(Str(path)) ? 1 : 0; });
}

CANVAS_HANDLE Doc_Create(const char* path, DOC_CALLBACK callback, int x, int y, int w, int h) {
  // A fixed canvas of 1024 by 1024.
  return CreateCanvas(path, callback, x, y, w, h, 1024, 1024);
}

CANVAS_HANDLE Doc_CreateWithSize(const char* path, DOC_CALLBACK callback, int x, int y, int w,
                                 int h, int canvasWidth, int canvasHeight) {
  return CreateCanvas(path, callback, x, y, w, h, canvasWidth, canvasHeight);
}

int Doc_GetCanvasSize(CANVAS_HANDLE h, int* width, int* height) {
  return Call("Doc_GetCanvasSize", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    // A null out pointer is replaced by a local, so the canvas always has somewhere to write.
    int sw = 0, sh = 0;
    return c.GetCanvasSize(Out(width, sw), Out(height, sh));
  });
}

void Doc_Destroy(CANVAS_HANDLE h) {
  // The handle kind is passed as Canvas; when the registry refuses, the call is only reported.
  if (!CDocHandleRegistry::Instance().Destroy(h, DocHandleKind::Canvas))
    Report("Doc_Destroy", "bad handle");
}

int Doc_Flush(CANVAS_HANDLE h) {
  return Call("Doc_Flush", h, kCanvasOnly, -1, [](CPaintCanvas& c) {
    CDatabase* db = c.GetDatabase();
    if (!db || !db->IsOpen()) return -1;
    // 0 only when the store queues drained and the file is there again if it had been removed; the
    // second step runs only after a successful wait.
    return db->WaitQueuesEmpty() == 1 && db->MakeAgainIfRemoved() ? 0 : -1;
  });
}

int Doc_GetStoreFailure(CANVAS_HANDLE h, char* buffer) {
  return Call("Doc_GetStoreFailure", h, kCanvasOnly, 0, [&](CPaintCanvas& c) {
    // The result of CopyBounded for the failure text; 0 for a bad handle.
    return static_cast<int>(CopyBounded(c.GetStoreFailure(), buffer));
  });
}

// ---- changes stored whole ----------------------------------------------------------------------

int Doc_BeginChange(CANVAS_HANDLE h) {
  return Call("Doc_BeginChange", h, kCanvasOnly, -1, [](CPaintCanvas& c) {
    // A change whose recording cannot be switched on is cancelled at once, so a failed call leaves
    // no change open.
    if (c.BeginChange() != 0) return int(DOC_ERR_NOT_STORED);
    if (c.SetRecordMode(1) != 0) {
      c.CancelChange();
      return int(DOC_ERR_NOT_STORED);
    }
    return 0;
  });
}

int Doc_EndChange(CANVAS_HANDLE h) {
  return Call("Doc_EndChange", h, kCanvasOnly, -1, [](CPaintCanvas& c) { return c.EndChange(); });
}

void Doc_CancelChange(CANVAS_HANDLE h) {
  CallVoid("Doc_CancelChange", h, kCanvasOnly, [](CPaintCanvas& c) { c.CancelChange(); });
}

// ---- undo and redo ---------------------------------------------------------------------------

int Doc_UndoStroke(CANVAS_HANDLE h) {
  return Call("Doc_UndoStroke", h, kCanvasOnly, -1, [](CPaintCanvas& c) {
    return Whole(c, [&] { return c.UndoStroke(); });
  });
}

int Doc_RedoStroke(CANVAS_HANDLE h) {
  return Call("Doc_RedoStroke", h, kCanvasOnly, -1, [](CPaintCanvas& c) {
    return Whole(c, [&] { return c.RedoStroke(); });
  });
}

// ---- brushes and strokes ---------------------------------------------------------------------

CR_HBRUSH Doc_Brush_Create(CANVAS_HANDLE h, const char* path) {
  // Null on a bad handle; the brush comes from a file path here and from a package entry in the
  // next call.
  return Call<CR_HBRUSH>("Doc_Brush_Create", h, kCanvasOnly, nullptr,
                         [&](CPaintCanvas& c) { return c.Brush_Create(Str(path)); });
}

CR_HBRUSH Doc_Brush_CreateFromPackage(CANVAS_HANDLE h, const char* entry) {
  return Call<CR_HBRUSH>("Doc_Brush_CreateFromPackage", h, kCanvasOnly, nullptr,
                         [&](CPaintCanvas& c) { return c.Brush_CreateFromPackage(Str(entry)); });
}

void Doc_Brush_Destroy(CANVAS_HANDLE h, CR_HBRUSH brush) {
  WithBrush("Doc_Brush_Destroy", h, brush, 0, [&](CPaintCanvas& c) {
    c.Brush_Destroy(brush);
    return 0;
  });
}

void Doc_Brush_SetParam(CANVAS_HANDLE h, CR_HBRUSH brush, int index, float value) {
  WithBrush("Doc_Brush_SetParam", h, brush, 0, [&](CPaintCanvas& c) {
    c.Brush_SetParam(brush, index, value);
    return 0;
  });
}

float Doc_Brush_GetParam(CANVAS_HANDLE h, CR_HBRUSH brush, int index) {
  // 0.0f both for a failed call and for a parameter whose value is 0, so callers cannot tell them
  // apart.
  return WithBrush("Doc_Brush_GetParam", h, brush, 0.0f,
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
  WithBrush("Doc_StrokeTo", h, brush, 0, [&](CPaintCanvas& c) {
    DirtyCellMap dirty;  // the caller learns nothing of the changed cells
    c.StrokeTo(brush, colour, x, y, pressure, interval, &dirty);
    return 0;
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

void Doc_RefreshDisplay(CANVAS_HANDLE h) {
  // Accepted on playback handles too, unlike Doc_Display.
  CallVoid("Doc_RefreshDisplay", h, kCanvasOrPlayback,
           [](CPaintCanvas& c) { c.RefreshDisplay(); });
}

int Doc_IsRefreshing(CANVAS_HANDLE h) {
  return Call("Doc_IsRefreshing", h, kCanvasOrPlayback, -1, [](CPaintCanvas& c) {
    const int state = c.GetDisplayState();
    // 0 only when the display is done or only the view changed and no background load runs; any
    // other state gives 1, a bad handle -1.
    return (state == kDisplayDone || state == kDisplayViewChanged) && !c.IsBackgroundLoading() ? 0 : 1;
  });
}

void Doc_Display(CANVAS_HANDLE h, int x, int y, int w, int hgt) {
  CallVoid("Doc_Display", h, kCanvasOnly, [&](CPaintCanvas& c) { c.Display(x, y, w, hgt); });
}

void Doc_DisplayRect(CANVAS_HANDLE h, float sx0, float sy0, float sx1, float sy1, float dx0,
                     float dy0, float dx1, float dy1) {
  // Playback handles are accepted as well.
  CallVoid("Doc_DisplayRect", h, kCanvasOrPlayback,
           [&](CPaintCanvas& c) { c.DisplayRect(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1); });
}

int Doc_GetViewRect(CANVAS_HANDLE h, int* x, int* y, int* w, int* hgt) {
  return Call("Doc_GetViewRect", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    const LayerRect view = c.GetViewRect();
    // All four outputs share one scratch, so a null pointer only drops its value.
    int scratch = 0;
    *Out(x, scratch) = view.x;
    *Out(y, scratch) = view.y;
    *Out(w, scratch) = view.w;
    *Out(hgt, scratch) = view.h;
    return 0;
  });
}

int Doc_SetViewRect(CANVAS_HANDLE h, int x, int y, int w, int hgt) {
  // SetViewRect's own result is returned; playback handles are accepted.
  return Call("Doc_SetViewRect", h, kCanvasOrPlayback, -1,
              [&](CPaintCanvas& c) { return c.SetViewRect(x, y, w, hgt); });
}

int Doc_RefreshLayers(CANVAS_HANDLE h) {
  return Call("Doc_RefreshLayers", h, kCanvasOrPlayback, -1, [](CPaintCanvas& c) {
    // The flag is false here and true in Doc_RefreshActiveLayer, the only difference between the
    // two calls.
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
  return Call("Doc_WaitRefreshDone", h, kCanvasOnly, -1,
              [](CPaintCanvas& c) { return c.WaitRefreshDone(); });
}

int Doc_ComposeVisibleLayers(CANVAS_HANDLE h) {
  return Call("Doc_ComposeVisibleLayers", h, kCanvasOnly, -1,
              [](CPaintCanvas& c) { return c.ComposeVisibleLayers(nullptr); });
}

int Doc_StopLayerLoaders(CANVAS_HANDLE h) {
  return Call("Doc_StopLayerLoaders", h, kCanvasOnly, -1, [](CPaintCanvas& c) {
    c.StopLayerLoaders();
    return 0;
  });
}

int Doc_GetBoundRect(CANVAS_HANDLE h, int id, int* x, int* y, int* w, int* hgt) {
  return Call("Doc_GetBoundRect", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    const LayerRect bounds = c.GetBoundRect(id);  // locked: the plug-in's worker asks too
    // The four outputs share one scratch, as in Doc_GetViewRect.
    int scratch = 0;
    *Out(x, scratch) = bounds.x;
    *Out(y, scratch) = bounds.y;
    *Out(w, scratch) = bounds.w;
    *Out(hgt, scratch) = bounds.h;
    return 0;
  });
}

void Doc_CanvasToView(CANVAS_HANDLE h, float* point) {
  CallVoid("Doc_CanvasToView", h, kCanvasOnly, [&](CPaintCanvas& c) {
    // point holds x then y and is converted in place; a null point does nothing, but the handle is
    // still checked.
    if (point) c.CanvasToView(&point[0], &point[1]);
  });
}

void Doc_ViewToCanvas(CANVAS_HANDLE h, float* point) {
  CallVoid("Doc_ViewToCanvas", h, kCanvasOnly, [&](CPaintCanvas& c) {
    if (point) c.ViewToCanvas(&point[0], &point[1]);
  });
}

// ---- background ------------------------------------------------------------------------------

int Doc_SetBackground(CANVAS_HANDLE h, const char* file, unsigned char fromResource,
                      unsigned char tiled) {
  return Rec("Doc_SetBackground", h, -1, [&](CPaintCanvas& c) {
    // The byte flags count as set when nonzero.
    return c.SetBackground(Str(file), fromResource != 0, tiled != 0, 1);
  });
}

int Doc_GetBackground(CANVAS_HANDLE h, char* buffer) {
  return Call("Doc_GetBackground", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    // The background name is copied into buffer; the result is 0 whatever it holds.
    CopyBounded(c.GetBackground(), buffer);
    return 0;
  });
}

int Doc_SetBackgroundRatio(CANVAS_HANDLE h, float ratio, unsigned char record) {
  return Rec("Doc_SetBackgroundRatio", h, -1,
             [&](CPaintCanvas& c) { return c.SetBackgroundRatio(ratio, record); });
}

float Doc_GetBackgroundRatio(CANVAS_HANDLE h) {
  // 0.0f for a bad handle, the same as a zero ratio.
  return Call("Doc_GetBackgroundRatio", h, kCanvasOnly, 0.0f,
              [](CPaintCanvas& c) { return c.GetBackgroundRatio(); });
}

// ---- export ----------------------------------------------------------------------------------

int Doc_GetExportTileCount(CANVAS_HANDLE h, int* columns, int* rows, int tileWidth,
                           int tileHeight) {
  return Call("Doc_GetExportTileCount", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    int sc = 0, sr = 0;
    // Column and row counts for tiles of the given size; either out pointer may be null.
    return c.GetExportTileCount(tileWidth, tileHeight, Out(columns, sc), Out(rows, sr));
  });
}

int Doc_ExportTileToImageBuf(CANVAS_HANDLE h, uint8_t* rgba, int column, int row, int* width,
                             int* height, int tileWidth, int tileHeight) {
  return Call("Doc_ExportTileToImageBuf", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    int sw = 0, sh = 0;
    return c.ExportTileToImageBuf(rgba, column, row, Out(width, sw), Out(height, sh), tileWidth,
                                  tileHeight);
  });
}

int Doc_ExportAllToImageBuf(CANVAS_HANDLE h, uint8_t* rgba, int* width, int* height) {
  // width and height go to the canvas as given, not through Out.
  return Call("Doc_ExportAllToImageBuf", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.ExportAllToImageBuf(rgba, width, height); });
}

// ---- marks, redraw and plug-ins --------------------------------------------------------------

void Doc_SetTempSign(CANVAS_HANDLE h, unsigned char show, float x0, float y0, float x1, float y1,
                     float x2, float y2, float x3, float y3, float px, float py, int markId) {
  CallVoid("Doc_SetTempSign", h, kCanvasOnly, [&](CPaintCanvas& c) {
    // The four corners keep their order, and px, py become a separate point; show counts as set
    // when nonzero.
    const skpoint corners[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
    c.SetTempSign(show != 0, corners, skpoint{px, py}, markId);
  });
}

int Doc_RequestRedraw(CANVAS_HANDLE h) {
  return Call("Doc_RequestRedraw", h, kCanvasOnly, -1, [](CPaintCanvas& c) {
    c.RequestRedraw();
    return 0;
  });
}

int Doc_Plugin_Register(CANVAS_HANDLE h, SK_PLUGIN_MODULE module, void* parentWindow) {
  return Call("Doc_Plugin_Register", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    // The handle itself is passed on with the module, besides the canvas.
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
  // Stop and Unregister accept playback handles; Register and Run accept only canvases.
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
    // A null event is ignored and still reported as 0.
    if (event) c.AddPluginEvent(event);
    return 0;
  });
}

// ---- image filter table ----------------------------------------------------------------------

int Doc_Filter_GetCount(void) {
  // The number of table records, those with only opacity included.
  return Guard("Doc_Filter_GetCount", -1, [] { return GetImageFilterInfo()->GetCount(); });
}

// Count2, GetParamCount2 and GetParam2 give the same results as the calls they forward to.
int Doc_Filter_GetCount2(void) { return Doc_Filter_GetCount(); }

int Doc_Filter_GetName(int index, char* buffer) {
  return Guard("Doc_Filter_GetName", -1, [&] {
    const _structAlgorithmItem* item = FilterItem(index);
    // An index outside the table writes an empty text, so buffer's old contents do not pass for a
    // name.
    CopyBounded(item ? item->strName : std::string(), buffer);
    return item ? 0 : -1;
  });
}

int Doc_Filter_GetParamCount(int index) {
  return Guard("Doc_Filter_GetParamCount", -1, [&] {
    const _structAlgorithmItem* item = FilterItem(index);
    // Opacity is not counted: Levels, with 6 entries, reports 5; Negative reports 0; an index
    // outside the table gives -1.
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
    // index is written only when a record matched and the pointer is not null; the result is the
    // algorithm number, not the index.
    if (algorithm != -1 && index) *index = found;
    return algorithm;
  });
}

// ---- brush engine ----------------------------------------------------------------------------

void Doc_RGBToHSV(float* r, float* g, float* b) {
  // The three values are replaced by h, s and v in place; a null pointer writes into a local.
  float sr = 0.0f, sg = 0.0f, sb = 0.0f;
  CR_RGBToHSV(Out(r, sr), Out(g, sg), Out(b, sb));
}
void Doc_HSVToRGB(float* h, float* s, float* v) {
  float sh = 0.0f, ss = 0.0f, sv = 0.0f;
  CR_HSVToRGB(Out(h, sh), Out(s, ss), Out(v, sv));
}
int Doc_BrushEngine_Init(const char* packagePath) {
  // packagePath goes to CR_Init as given, without Str.
  return Guard("Doc_BrushEngine_Init", -1, [&] { return CR_Init(packagePath); });
}
int Doc_BrushEngine_Exit(void) {
  return Guard("Doc_BrushEngine_Exit", -1, [] { return CR_Uninit(); });
}

// ---- empty entry points ----------------------------------------------------------------------

int Doc_Reserved1(void) { return 0; }
// Reserved entries do nothing and report success.
int Doc_Reserved2(void) { return 0; }
int Doc_Reserved3(void) { return 0; }

int Doc_Reserved4(CANVAS_HANDLE h, int, int, int) {
  // Unlike the other reserved entries, this one goes through the handle check, so a bad handle
  // gives -1 and a good one 0; the three ints are ignored.
  return Rec("Doc_Reserved4", h, -1, [](CPaintCanvas&) { return 0; });
}

}  // extern "C"
