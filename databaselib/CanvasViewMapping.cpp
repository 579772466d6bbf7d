/*
 * Converts between canvas coordinates, display textures, window points and export images, with no
 * state of its own. Every transform starts from CanvasToTextureTransform: CanvasToViewTransform
 * then shifts by the textures' origin in the window, and ViewToCanvasTransform undoes that shift
 * before applying the inverse. Export first splits the painted bounds into 64-unit cells with one
 * cell of margin and then into tiles, or picks one layout for the whole document.
 * CopyRenderingIntoImage then places each bottom-up rendering into a top-down image.
 */
#include "CanvasViewMapping.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCell = 64;

}  // namespace

CanvasRect UnionOfBounds(std::span<const CanvasRect> bounds) {
  if (bounds.empty()) return {};
  // Sums are taken in 64 bits so that x + w cannot overflow; (0, 0, 10, 10) and (−5, 20, 5, 5)
  // give left −5, top 0, right 10 and bottom 25, so the union is (−5, 0, 15, 25).
  std::int64_t left = bounds[0].x, top = bounds[0].y;
  std::int64_t right = left + bounds[0].w, bottom = top + bounds[0].h;
  for (const CanvasRect& r : bounds.subspan(1)) {
    left = std::min<std::int64_t>(left, r.x);
    top = std::min<std::int64_t>(top, r.y);
    right = std::max<std::int64_t>(right, std::int64_t(r.x) + r.w);
    bottom = std::max<std::int64_t>(bottom, std::int64_t(r.y) + r.h);
  }
  return {std::int32_t(left), std::int32_t(top), std::int32_t(right - left),
          std::int32_t(bottom - top)};
}

AFFINE_TRANSFORM CanvasToTextureTransform(int textureW, int textureH, const CanvasRect& view) {
  const float w = float(view.w), h = float(view.h);
  // x is scaled and y flipped: with a 100 × 100 texture and view (−50, −50, 100, 100), canvas
  // (−50, −50) maps to (0, 100), the texture's top-left.
  return AffineMake(float(textureW) / w, 0.0f, 0.0f, -float(textureH) / h,
                    -float(std::int64_t(textureW) * view.x) / w,
                    float(std::int64_t(view.y) * textureH) / h + float(textureH));
}

skpoint TexturesOriginInWindow(int canvasW, int canvasH, float windowW, float windowH) {
  // Half the canvas size is truncated before it is subtracted: a 1001-wide canvas in a 1200-wide
  // window gives 600 − 500 = 100.
  return {0.5f * windowW - float(canvasW / 2), 0.5f * windowH - float(canvasH / 2)};
}

AFFINE_TRANSFORM CanvasToViewTransform(int canvasW, int canvasH, const CanvasRect& view,
                                       float windowW, float windowH, bool toTexture) {
  const AFFINE_TRANSFORM m = CanvasToTextureTransform(canvasW, canvasH, view);
  if (toTexture) return m;
  const skpoint o = TexturesOriginInWindow(canvasW, canvasH, windowW, windowH);
  return AffineConcat(m, AffineTranslate(AffineIdentity(), o.x, o.y));
}

AFFINE_TRANSFORM ViewToCanvasTransform(int canvasW, int canvasH, const CanvasRect& view,
                                       float windowW, float windowH, bool toTexture) {
  const AFFINE_TRANSFORM inverse = AffineInvert(CanvasToTextureTransform(canvasW, canvasH, view));
  if (toTexture) return inverse;
  const skpoint o = TexturesOriginInWindow(canvasW, canvasH, windowW, windowH);
  return AffineConcat(AffineTranslate(AffineIdentity(), -o.x, -o.y), inverse);
}

CanvasRect ScaledSnapshotRect(int canvasW, int canvasH, const CanvasRect& loaded,
                              const CanvasRect& requested, const CanvasRect& dest) {
  // A requested view with a side of 0 or less gives an empty rectangle at dest's origin and avoids
  // dividing by zero.
  if (!IsShowableView(requested)) return {dest.x, dest.y, 0, 0};
  const std::int64_t w = canvasW, h = canvasH;
  // Zooming in twice shrinks requested to half of loaded: canvas 1000 × 800, loaded (−500, −400,
  // 1000, 800) and requested (−250, −200, 500, 400) give a 2000 × 1600 rectangle, offset 0,
  // centred on dest.
  const int zw = int(w * loaded.w / requested.w);
  const int zh = int(h * loaded.h / requested.h);
  const int ox = int(w * (loaded.x + loaded.w / 2 - requested.x - requested.w / 2) / requested.w);
  const int oy = int(h * (loaded.y + loaded.h / 2 - requested.y - requested.h / 2) / requested.h);
  return {dest.x + dest.w / 2 + ox - zw / 2, dest.y + dest.h / 2 + oy - zh / 2, zw, zh};
}

void ScaledPreviewOffset(int canvasW, int canvasH, const CanvasRect& loaded, int offsetX,
                         int offsetY, int* x, int* y) {
  *x = loaded.w > 0 ? int(std::int64_t(canvasW) * offsetX / loaded.w) : 0;
  *y = loaded.h > 0 ? int(std::int64_t(canvasH) * offsetY / loaded.h) : 0;
}

ExportCellRange ExportCellsOf(const CanvasRect& bounds) {
  // Truncation toward zero puts negative coordinates in cells nearer 0: bounds (100, −30, 200, 50)
  // give columns 0 to 5 and rows −1 to 1.
  return {bounds.x / kCell - 1, bounds.y / kCell - 1, (bounds.x + bounds.w) / kCell + 1,
          (bounds.y + bounds.h) / kCell + 1};
}

void ExportTileCount(const CanvasRect& bounds, int tileW, int tileH, int* across, int* down) {
  const auto count = [](int from, int to, int tile) {
    if (tile <= 0) return 0;
    // A tile size of 0 or less gives no tiles; otherwise from 100 to 300 with 256-pixel tiles, (4
    // − 1) × 64 + 256 + 191 = 639, and 639 / 256 gives 2.
    return ((to / kCell - from / kCell) * kCell + tile + 191) / tile;
  };
  *across = count(bounds.x, bounds.x + bounds.w, tileW);
  *down = count(bounds.y, bounds.y + bounds.h, tileH);
}

ExportTileLayout ExportTileLayoutOf(const CanvasRect& bounds, int i, int j, int tileW, int tileH) {
  const ExportCellRange cells = ExportCellsOf(bounds);
  ExportTileLayout tile;
  // For bounds at x 100 with 256-pixel tiles, tile 0 spans columns 0 to 3 (256 wide); tile 1
  // starts at column 4, is cut at c1 = 5 and is 128 wide.
  tile.left = bounds.x / kCell + (i * tileW) / kCell - 1;
  tile.right = std::min(cells.c1, tile.left + tileW / kCell - 1);
  tile.top = bounds.y / kCell + (j * tileH) / kCell - 1;
  tile.bottom = std::min(cells.r1, tile.top + tileH / kCell - 1);
  // A tile starting past the last cell gets a size of 0, not a negative one.
  tile.outW = std::max(0, (tile.right - tile.left + 1) * kCell);
  tile.outH = std::max(0, (tile.bottom - tile.top + 1) * kCell);
  return tile;
}

int ExportAllLayoutOf(const CanvasRect& bounds, int canvasW, int canvasH, int width, int height,
                      ExportAllLayout* layout) {
  if (canvasW <= 0 || canvasH <= 0 || width != height || width % canvasW != 0 ||
      height % canvasH != 0) {
    return -1;
  }
  const int n = width / canvasW;
  // A width of 0 passes the modulo tests, so n below 1 is caught here.
  if (n < 1) return -1;
  const ExportCellRange cells = ExportCellsOf(bounds);
  const int nc = cells.c1 - cells.c0;
  const int nr = cells.r1 - cells.r0;
  ExportAllLayout out{};
  // If the cells fit in the image at n times scale, one full-size tile is used; otherwise t cells
  // go into each texture along the longer side: canvas 512, n 2, 20 rows and 10 columns give t =
  // 11, 2 rows by 1 column of tiles and a 512 × 1024 image.
  if (nr < canvasH * n / kCell && nc < canvasW * n / kCell) {
    const ExportTileLayout tile = ExportTileLayoutOf(bounds, 0, 0, width, height);
    out = {true, 1, 1, 1, tile.outW, tile.outH};
  } else if (nr > nc) {
    const int t = (n + nr) / n;
    out = {false, t, n, (t + nc) / t, (nc + 1) * canvasW / t, canvasH * n};
  } else {
    const int t = (nc + n) / n;
    out = {false, t, (t + nr) / t, n, n * canvasW, (nr + 1) * canvasH / t};
  }
  *layout = out;
  return 0;
}

void CopyRenderingIntoImage(const std::uint8_t* rendering, int renderW, int renderH,
                            std::uint8_t* image, int imageW, int imageH,
                            std::size_t capacityPixels, int column, int row) {
  // No copy for an empty image or rendering, or for a start at or past the image's right edge.
  if (imageW <= 0 || renderW <= 0 || column >= imageW) return;
  // Rows are clipped both to imageH and to the rows that fit in the buffer's capacity.
  const int rows = int(std::min<std::size_t>(std::size_t(std::max(imageH, 0)),
                                             capacityPixels / std::size_t(imageW)));
  // A negative column skips the rendering's leftmost pixels: at column −3, 10 wide, into 100 wide,
  // the rendering's pixels 3 to 9 go to image columns 0 to 6.
  const int skip = std::max(0, -column);
  const int count = std::min(renderW, imageW - column) - skip;
  if (count <= 0) return;
  for (int k = std::max(0, -row); k < renderH && row + k < rows; ++k) {
    // Rendering row renderH − 1 − k is the k-th row from the top, since the rendering is stored
    // bottom row first.
    const std::uint8_t* from = rendering + (std::size_t(renderH - 1 - k) * renderW + skip) * 4;
    std::uint8_t* to = image + (std::size_t(row + k) * imageW + column + skip) * 4;
    std::memcpy(to, from, std::size_t(count) * 4);
  }
}
