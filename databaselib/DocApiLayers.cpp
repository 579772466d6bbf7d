// The facade's layer functions: the layer list, content, previews, text layers, filter chains
// and cells.

#include <epoxy/gl.h>

#include <vector>

#include "AffineTransform.h"
#include "DisplayTexture.h"
#include "DocApiCall.h"
#include "ImageFilterInfo.h"
#include "RenderTexture.h"
#include "VirtualLayer.h"
#include "docapi.h"

using namespace docapi;

namespace {

// The number of parameters past opacity of the chain entry's filter; -1 for no such entry.
int ChainParamCount(const CPaintCanvas& c, int id, int index) {
  // An empty name marks an index with no entry, so an index past the chain gives -1 here.
  const std::string name = c.Layer_GetFilterName(id, index);
  if (name.empty()) return -1;
  int table = -1;
  // An unknown filter name also gives -1; otherwise table receives the filter's index in the
  // filter table.
  if (GetImageFilterInfo()->GetAlgorithmFromName(name, table) == -1) return -1;
  const _structAlgorithmItem* item = GetImageFilterInfo()->GetItem(table);
  // Slot 0 of vectorParam is the opacity, hence the minus one: a filter with 3 slots allows
  // parameters 0 and 1. An empty vectorParam also gives -1, so that filter takes no parameter.
  return item ? static_cast<int>(item->vectorParam.size()) - 1 : -1;
}

}  // namespace

extern "C" {

// ---- layers ----------------------------------------------------------------------------------

int Doc_Layer_Add(CANVAS_HANDLE h, int position, int type) {
  // Rec opens one logged change around the body. The body's int result comes back unchanged when
  // the change is stored and -1 when it is not, so a -1 from Layer_Add still ends and stores the
  // change.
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
    // A negative id stops the work before the offset and bounds are set, and the change then ends
    // with -1.
    if (id < 0) return -1;
    c.Layer_SetOffset(id, x, y);
    // A 200x100 image placed at x=30, y=40 gets bounds 0,0,200,100 and offset 30,40.
    c.Layer_SetBounds(id, 0, 0, width, height);
    // The pixels land at the layer's origin; the offset places them. The layer stays even when
    // the import fails.
    c.SetRecordMode(1);
    // Recording mode is entered again just before the import, and its result is ignored, unlike
    // the check Rec makes before the body.
    return c.LayerPaint_ImportImageData(id, rgba, width, height, 0, 0);
  });
}

int Doc_LayerPaint_ImportImageData(CANVAS_HANDLE h, int id, const uint8_t* rgba, int width,
                                   int height, int x, int y) {
  return Rec("Doc_LayerPaint_ImportImageData", h, -1, [&](CPaintCanvas& c) {
    // Here x and y go to the import itself, which places the pixels inside an existing layer; the
    // layer's offset is left as it is.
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

// The unsigned char argument has no name and plays no part in the delete.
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
  // Queries go through Call rather than Rec, so they open no change and log nothing. kCanvasOnly
  // refuses playback handles.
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
  return Call("Doc_Layer_GetOffset", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    int sx = 0, sy = 0;
    // Out substitutes a local scratch for a null pointer, so a caller may ask for x alone and
    // still get the result code.
    return c.Layer_GetOffset(id, Out(x, sx), Out(y, sy));
  });
}

int Doc_Layer_SetOffset(CANVAS_HANDLE h, int id, int x, int y) {
  return Rec("Doc_Layer_SetOffset", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_SetOffset(id, x, y); });
}

int Doc_Layer_SetMoveOffset(CANVAS_HANDLE h, int id, int x, int y) {
  return Rec("Doc_Layer_SetMoveOffset", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_SetMoveOffset(id, x, y); });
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
  // The commit flag is passed through unchanged to the canvas.
  return Rec("Doc_Layer_SetAlpha", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_SetAlpha(id, alpha, commit); });
}

int Doc_Layer_GetAlpha(CANVAS_HANDLE h, int id) {
  return Call("Doc_Layer_GetAlpha", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.Layer_GetAlpha(id); });
}

int Doc_Layer_GetThumbnailSize(CANVAS_HANDLE h, int id, int* w, int* hgt) {
  return Call("Doc_Layer_GetThumbnailSize", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    int sw = 0, sh = 0;
    return c.Layer_GetThumbnailSize(id, Out(w, sw), Out(hgt, sh));
  });
}

int Doc_Layer_GetThumbnail(CANVAS_HANDLE h, int id, uint8_t* rgba) {
  return Call("Doc_Layer_GetThumbnail", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    std::vector<uint8_t> scratch;
    // With a null rgba, a scratch buffer of kThumbnailSize squared RGBA pixels gives the canvas
    // somewhere to write. The result code is still returned.
    if (!rgba) scratch.resize(std::size_t(kThumbnailSize) * kThumbnailSize * 4);
    return c.Layer_GetThumbnail(id, rgba ? rgba : scratch.data());
  });
}

int Doc_Layer_GetThumbnailRect(CANVAS_HANDLE h, int id, int x, int y, int w, int hgt,
                               uint8_t* rgba) {
  return Call("Doc_Layer_GetThumbnailRect", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    const CVirtualLayer* layer = c.Layer_Find(id);
    CDisplayTexture* thumbnail = layer ? layer->GetThumbnailTexture() : nullptr;
    // The right and bottom edges are checked as x > width - w so that x + w is never computed.
    // With width 128 and w 64, x = 64 passes and x = 65 is refused.
    if (!thumbnail || !rgba || w <= 0 || hgt <= 0 || x < 0 || y < 0 ||
        x > thumbnail->GetWidth() - w || y > thumbnail->GetHeight() - hgt) {
      return -1;
    }
    const scene::PixelRect rect{x, y, w, hgt};
    return thumbnail->ReadPixels(rgba, &rect);
  });
}

int Doc_Layer_CopyThumbnailRect(CANVAS_HANDLE h, int id, int x, int y, int w, int hgt,
                                unsigned texture) {
  return Call("Doc_Layer_CopyThumbnailRect", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    const CVirtualLayer* layer = c.Layer_Find(id);
    CDisplayTexture* thumbnail = layer ? layer->GetThumbnailTexture() : nullptr;
    const scene::RenderTexture* source = thumbnail ? thumbnail->GetRenderTexture() : nullptr;
    // Parsed from the version string: once, on the first call with a context.
    static const bool direct = epoxy_gl_version() >= 45;
    // glGetTextureLevelParameteriv takes a texture name directly, and that direct state access is
    // core only from OpenGL 4.5. Contexts older than that are refused along with bad rectangles
    // and non-texture names.
    if (!source || texture == 0 || w <= 0 || hgt <= 0 || x < 0 || y < 0 ||
        x > thumbnail->GetWidth() - w || y > thumbnail->GetHeight() - hgt || !direct ||
        !glIsTexture(texture)) {
      return -1;
    }
    GLint width = 0, height = 0, format = 0;
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_WIDTH, &width);
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    // The destination's level 0 must hold at least w by hgt texels and use the GL_RGBA8 internal
    // format; otherwise nothing is copied.
    if (width < w || height < hgt || format != GL_RGBA8) return -1;
    // The source rectangle at x, y on level 0 goes to the destination's corner at 0, 0, one layer
    // deep.
    glCopyImageSubData(source->textureName(), GL_TEXTURE_2D, 0, x, y, 0, texture, GL_TEXTURE_2D, 0,
                       0, 0, 0, w, hgt, 1);
    return 0;
  });
}

int Doc_Layer_Clear(CANVAS_HANDLE h, int id) {
  return Rec("Doc_Layer_Clear", h, -1, [&](CPaintCanvas& c) { return c.Layer_Clear(id); });
}

int Doc_SetCellsColor(CANVAS_HANDLE h, int id, int cx, int cy, uint32_t colour, int columns,
                      int rows) {
  // Call is used here, not Rec: the colour change is neither logged nor wrapped in a change.
  return Call("Doc_SetCellsColor", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    return c.SetCellsColor(id, cx, cy, colour, columns, rows);
  });
}

int Doc_Layer_SetPreviewTransform(CANVAS_HANDLE h, int id, float a, float b, float c, float d,
                                  float tx, float ty) {
  // A preview transform goes through Call and is not logged, whereas Doc_Layer_ApplyTransform
  // below goes through Rec.
  return Call("Doc_Layer_SetPreviewTransform", h, kCanvasOnly, -1, [&](CPaintCanvas& canvas) {
    return canvas.Layer_SetPreviewTransform(id, AffineMake(a, b, c, d, tx, ty));
  });
}

int Doc_Layer_ClearPreviewTransform(CANVAS_HANDLE h, int id) {
  return Call("Doc_Layer_ClearPreviewTransform", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.Layer_ClearPreviewTransform(id); });
}

int Doc_Layer_ApplyTransform(CANVAS_HANDLE h, int id, float a, float b, float c, float d, float tx,
                             float ty) {
  return Rec("Doc_Layer_ApplyTransform", h, -1, [&](CPaintCanvas& canvas) {
    // The six floats become one affine transform in the order a, b, c, d, tx, ty.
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
  // The render flag is set outside any change and is not logged.
  return Call("Doc_Text_SetRenderFlag", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.Text_SetRenderFlag(id, flag); });
}

int Doc_Text_GetFont(CANVAS_HANDLE h, int id, char* path, int* size, int* encoding) {
  return Call("Doc_Text_GetFont", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    std::string font;
    c.Text_GetFont(id, &font, size, encoding);
    // The path is cut to DOC_STRING_MAX - 1 bytes plus the NUL. A null path buffer receives
    // nothing, and the function still returns 0.
    CopyBounded(font, path);
    return 0;
  });
}

int Doc_Text_GetText(CANVAS_HANDLE h, int id, char* buffer, int n) {
  return Call("Doc_Text_GetText", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    const std::string text = c.Text_GetText(id);
    // buffer[n] receives the NUL, so the buffer must hold n + 1 bytes.
    if (buffer && n >= 0) {
      const std::size_t count = std::min<std::size_t>(text.size(), std::size_t(n));
      std::memcpy(buffer, text.data(), count);
      buffer[count] = '\0';
    }
    // The full length comes back even when the copy was cut short. For a 10-byte text with n = 4,
    // four bytes and a NUL are written and 10 is returned.
    return static_cast<int>(text.size());
  });
}

TEXT_DRAWING_FORMAT Doc_Text_GetFormat(CANVAS_HANDLE h, int id) {
  return Call("Doc_Text_GetFormat", h, kCanvasOnly, TEXT_DRAWING_FORMAT{}, [&](CPaintCanvas& c) {
    const TEXT_DRAWING_FORMAT* format = c.Text_GetFormat(id);
    // A missing layer, a bad handle or a thrown exception all yield a value-initialised format.
    return format ? *format : TEXT_DRAWING_FORMAT{};
  });
}

// ---- layer filter chain (parameter indexes skip the leading opacity) -----------------------

int Doc_Layer_GetFilterCount(CANVAS_HANDLE h, int id) {
  return Call("Doc_Layer_GetFilterCount", h, kCanvasOnly, -1,
              [&](CPaintCanvas& c) { return c.Layer_GetFilterCount(id); });
}

int Doc_Layer_AddFilter(CANVAS_HANDLE h, int id, const char* name) {
  return Rec("Doc_Layer_AddFilter", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_AddFilter(id, Str(name)); });
}

int Doc_Layer_RemoveFilter(CANVAS_HANDLE h, int id, int index) {
  return Rec("Doc_Layer_RemoveFilter", h, -1,
             [&](CPaintCanvas& c) { return c.Layer_RemoveFilter(id, index); });
}

int Doc_Layer_GetFilterName(CANVAS_HANDLE h, int id, int index, char* buffer) {
  return Call("Doc_Layer_GetFilterName", h, kCanvasOnly, -1, [&](CPaintCanvas& c) {
    CopyBounded(c.Layer_GetFilterName(id, index), buffer);
    return 0;
  });
}

int Doc_Layer_SetFilterParam(CANVAS_HANDLE h, int id, int index, int param, UNI_VALUE value,
                             unsigned char record) {
  return Rec("Doc_Layer_SetFilterParam", h, -1, [&](CPaintCanvas& c) {
    // Below the count: -1 would reach the opacity, one past the end nothing at all.
    if (param < 0 || param >= ChainParamCount(c, id, index)) return -1;
    // The +1 steps past the opacity slot, so param 0 writes slot 1.
    return c.Layer_SetFilterParam(id, index, param + 1, value, record);
  });
}

UNI_VALUE Doc_Layer_GetFilterParam(CANVAS_HANDLE h, int id, int index, int param) {
  return Call("Doc_Layer_GetFilterParam", h, kCanvasOnly, UNI_VALUE{}, [&](CPaintCanvas& c) {
    if (param < 0) return UNI_VALUE{};
    // Only a negative index is caught here; the +1 again skips the opacity slot.
    return c.Layer_GetFilterParam(id, index, param + 1);
  });
}

// ---- cells -----------------------------------------------------------------------------------

uint8_t* Doc_Layer_GetCellBuffer(CANVAS_HANDLE h, int id, int cx, int cy, int flag) {
  // R is named explicitly because a bare nullptr would be deduced as std::nullptr_t rather than
  // uint8_t*.
  return Call<uint8_t*>("Doc_Layer_GetCellBuffer", h, kCanvasOnly, nullptr,
                        [&](CPaintCanvas& c) { return c.Layer_GetCellBuffer(id, cx, cy, flag); });
}

int Doc_Layer_UpdateCell(CANVAS_HANDLE h, int id, int cx, int cy, unsigned char flag) {
  // Updating and saving a cell both go through Rec, so each one is a logged change of its own.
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
    // A null rgba or a width or height that is not positive copies nothing, and the function still
    // returns 0.
    if (rgba && w > 0 && hgt > 0) c.Layer_CopyToContinuousMemory(id, LayerRect{x, y, w, hgt}, rgba);
    return 0;
  });
}

}  // extern "C"
