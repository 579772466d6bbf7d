#pragma once
// The arithmetic between a canvas, the view rectangle its display textures hold, the window and
// the images exported from it. Canvas coordinates have their origin at the canvas centre and y
// down; texture and window points have theirs at the bottom-left and y up. Integer divisions
// truncate toward zero, and products are formed before dividing, as the stored documents and
// the display expect.

#include <cstddef>
#include <cstdint>
#include <span>

#include "AffineTransform.h"

struct CanvasRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  bool operator==(const CanvasRect&) const = default;
};

// From any rectangle of the same four fields (a layer's, say).
template <typename Rect>
CanvasRect ToCanvasRect(const Rect& r) {
  return {r.x, r.y, r.w, r.h};
}

// The union of layers' bounds, every rectangle taking part as given (so (0, 0, 0, 0) as the point
// (0, 0)); (0, 0, 0, 0) for no layers.
CanvasRect UnionOfBounds(std::span<const CanvasRect> bounds);

// A view can be shown only with both sides above 0.
inline bool IsShowableView(const CanvasRect& view) { return view.w > 0 && view.h > 0; }

// Canvas point → pixel of a textureW × textureH texture that holds the view.
AFFINE_TRANSFORM CanvasToTextureTransform(int textureW, int textureH, const CanvasRect& view);
// Window point of the bottom-left of W × H canvas textures centred in the window.
skpoint TexturesOriginInWindow(int canvasW, int canvasH, float windowW, float windowH);
// Canvas point → texture pixel (toTexture) or window point, for W × H textures holding the view;
// and the inverse.
AFFINE_TRANSFORM CanvasToViewTransform(int canvasW, int canvasH, const CanvasRect& view,
                                       float windowW, float windowH, bool toTexture);
AFFINE_TRANSFORM ViewToCanvasTransform(int canvasW, int canvasH, const CanvasRect& view,
                                       float windowW, float windowH, bool toTexture);

// Where the composition made for the loaded view shows, in window points from the top-left,
// when the requested view is drawn into dest: scaled and moved by the change of view.
CanvasRect ScaledSnapshotRect(int canvasW, int canvasH, const CanvasRect& loaded,
                              const CanvasRect& requested, const CanvasRect& dest);
// A layer's preview offset (canvas pixels) in pixels of textures holding the loaded view.
void ScaledPreviewOffset(int canvasW, int canvasH, const CanvasRect& loaded, int offsetX,
                         int offsetY, int* x, int* y);

// The cells of the painted bounds with one cell of margin on each side.
struct ExportCellRange {
  int c0, r0, c1, r1;
};
ExportCellRange ExportCellsOf(const CanvasRect& bounds);
// Tiles of tileW × tileH pixels across and down that cover the painted bounds.
void ExportTileCount(const CanvasRect& bounds, int tileW, int tileH, int* across, int* down);

// Tile (i, j): its cells (left … right, top … bottom) and its image size.
struct ExportTileLayout {
  int left, top, right, bottom;
  int outW, outH;
};
ExportTileLayout ExportTileLayoutOf(const CanvasRect& bounds, int i, int j, int tileW, int tileH);

// The whole document into one square image of width × height pixels.
struct ExportAllLayout {
  bool fullSize;  // one tile at one canvas pixel an image pixel
  int cellsPerTexture;  // t: t × t cells render into one canvas-size texture
  int tileRows, tileCols;
  int outW, outH;
};
// −1 when width and height are not equal positive multiples of the canvas size.
int ExportAllLayoutOf(const CanvasRect& bounds, int canvasW, int canvasH, int width, int height,
                      ExportAllLayout* layout);

// Copies a W × H rendering (bottom row first) into an image of rows imageW pixels long, top row
// first, with the rendering's top-left at image (column, row); clipped to imageW × imageH and to
// the capacity of the image buffer (in pixels).
void CopyRenderingIntoImage(const std::uint8_t* rendering, int renderW, int renderH,
                            std::uint8_t* image, int imageW, int imageH,
                            std::size_t capacityPixels, int column, int row);
