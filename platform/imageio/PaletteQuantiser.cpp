/*
 * Builds a palette and one index for each pixel from straight RGBA. It first tries the exact
 * route, where ColourSet numbers each distinct opaque colour. When that overflows, opaque pixels
 * are binned into a 64-level-per-channel histogram. Median cut then splits the occupied cells into
 * boxes, each box's weighted mean becomes a palette entry, and dither draws the picture with
 * Floyd–Steinberg error through a lazily filled nearest-colour table. In both routes any
 * transparent entry is the last entry of the palette.
 */
#include "PaletteQuantiser.h"

#include <algorithm>
#include <utility>

namespace imageio::detail {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

constexpr int kPaletteSize = 256;
constexpr int kCellBits = 6;  // histogram and nearest-colour table: 64 levels a channel
// 64³ = 262144 cells, shared by the histogram and NearestColour's table.
constexpr int kCellCount = 1 << (3 * kCellBits);

std::uint32_t packRgb(const std::uint8_t* p) { return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]; }

int cellOf(int r, int g, int b) {
  constexpr int shift = 8 - kCellBits;
  // Keeps each channel's top 6 bits: for (200, 16, 255) that is 50, 4 and 63, giving 50·4096 +
  // 4·64 + 63 = 205119.
  return (r >> shift) << (2 * kCellBits) | (g >> shift) << kCellBits | (b >> shift);
}

bool isOpaque(const std::uint8_t* p) { return p[3] >= kOpaqueAlpha; }

// ---- exact palettes ---------------------------------------------------------------------------

// Open addressing over at most kPaletteSize colours; gives up once there are more.
class ColourSet {
 public:
  // The colour's index, or -1 once the set would exceed the palette.
  int insert(std::uint32_t colour) {
    // The table has 1024 slots for at most 256 keys, so it is never more than a quarter full and
    // the probe always reaches an empty slot.
    for (std::uint32_t slot = hash(colour);; slot = (slot + 1) & kMask) {
      if (m_keys[slot] == colour) return m_values[slot];
      if (m_keys[slot] == kEmpty) {
        if (int(m_colours.size()) == kPaletteSize) return -1;
        m_keys[slot] = colour;
        m_values[slot] = int(m_colours.size());
        m_colours.push_back(colour);
        return m_values[slot];
      }
    }
  }
  const std::vector<std::uint32_t>& colours() const { return m_colours; }

 private:
  // packRgb gives at most 0xffffff, so this key never collides with a colour.
  static constexpr std::uint32_t kEmpty = 0xffffffffu;  // no RGB colour packs to it
  static constexpr std::uint32_t kMask = 4 * kPaletteSize - 1;
  // Multiplicative hash. The shift keeps bits 22 to 31 of the product, and the mask then gives 0
  // to 1023.
  static std::uint32_t hash(std::uint32_t c) { return (c * 2654435761u) >> 22 & kMask; }

  std::array<std::uint32_t, 4 * kPaletteSize> m_keys = filled();
  std::array<int, 4 * kPaletteSize> m_values{};
  std::vector<std::uint32_t> m_colours;

  static std::array<std::uint32_t, 4 * kPaletteSize> filled() {
    std::array<std::uint32_t, 4 * kPaletteSize> keys;
    keys.fill(kEmpty);
    return keys;
  }
};

bool quantiseExactly(const Image& image, IndexedImage& out) {
  ColourSet set;
  const std::size_t count = std::size_t(image.width) * image.height;
  bool transparent = false;
  // No packed colour equals this, so the first opaque pixel is always looked up. After that, only
  // a change of colour between neighbouring pixels costs a lookup.
  std::uint32_t last = 0xffffffffu;
  int lastIndex = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = image.rgba.data() + 4 * i;
    if (!isOpaque(p)) {
      transparent = true;
      out.indices[i] = 0;  // numbered below, once the palette is known
      continue;
    }
    const std::uint32_t colour = packRgb(p);
    if (colour != last) {
      lastIndex = set.insert(colour);
      // A 257th distinct colour: the caller falls back to median cut, which writes every index
      // again.
      if (lastIndex < 0) return false;
      last = colour;
    }
    out.indices[i] = std::uint8_t(lastIndex);
  }
  const int opaque = int(set.colours().size());
  // 256 opaque colours plus a transparent entry would need 257 entries.
  if (transparent && opaque == kPaletteSize) return false;
  for (std::uint32_t c : set.colours()) out.palette.push_back({std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
  if (transparent) {
    out.transparentIndex = opaque;
    out.palette.push_back({0, 0, 0});
    for (std::size_t i = 0; i < count; ++i)
      if (!isOpaque(image.rgba.data() + 4 * i)) out.indices[i] = std::uint8_t(opaque);
  }
  // Reached only for a picture with no pixels, since any transparent pixel already added an entry.
  // It keeps the palette at one entry or more.
  if (out.palette.empty()) out.palette.push_back({0, 0, 0});
  return true;
}

// ---- median cut -------------------------------------------------------------------------------

// One occupied histogram cell: its pixel count and the mean of the colours that fell in it.
struct Cell {
  std::uint32_t count;
  float mean[3];
};

// A run of cells [begin, end) and its spread: the weighted squared error around its mean.
struct Box {
  std::size_t begin, end;
  double error;
  int axis;  // the channel of largest weighted variance
};

Box measure(const std::vector<Cell>& cells, std::size_t begin, std::size_t end) {
  double n = 0, sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};
  for (std::size_t i = begin; i < end; ++i) {
    const Cell& c = cells[i];
    n += c.count;
    for (int k = 0; k < 3; ++k) {
      sum[k] += double(c.count) * c.mean[k];
      squares[k] += double(c.count) * c.mean[k] * c.mean[k];
    }
  }
  Box box{begin, end, 0.0, 0};
  double widest = -1.0;
  for (int k = 0; k < 3; ++k) {
    // Σc·m² − (Σc·m)²/n, which is n times the channel's variance. For two cells of count 1 at 0
    // and 10 that is 100 − 100/2 = 50.
    const double spread = n > 0 ? squares[k] - sum[k] * sum[k] / n : 0.0;
    box.error += spread;
    if (spread > widest) {
      widest = spread;
      box.axis = k;
    }
  }
  // A zero error keeps medianCut from ever choosing this box.
  if (end - begin < 2) box.error = 0.0;  // a single cell cannot be split
  return box;
}

std::vector<Cell> occupiedCells(const Image& image) {
  struct Sums {
    std::uint64_t count, r, g, b;
  };
  std::vector<Sums> histogram(kCellCount, Sums{0, 0, 0, 0});
  const std::size_t count = std::size_t(image.width) * image.height;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = image.rgba.data() + 4 * i;
    if (!isOpaque(p)) continue;
    Sums& s = histogram[std::size_t(cellOf(p[0], p[1], p[2]))];
    ++s.count;
    s.r += p[0];
    s.g += p[1];
    s.b += p[2];
  }
  std::vector<Cell> cells;
  for (const Sums& s : histogram) {
    if (s.count == 0) continue;
    const double n = double(s.count);
    // Counts above 2^32 cannot happen within the decoder's pixel cap.
    cells.push_back(Cell{std::uint32_t(s.count), {float(s.r / n), float(s.g / n), float(s.b / n)}});
  }
  return cells;
}

std::vector<Rgb> medianCut(std::vector<Cell>& cells, int colours) {
  std::vector<Box> boxes;
  if (!cells.empty()) boxes.push_back(measure(cells, 0, cells.size()));
  while (int(boxes.size()) < colours) {
    const auto worst = std::max_element(boxes.begin(), boxes.end(),
                                        [](const Box& a, const Box& b) { return a.error < b.error; });
    // Stops early when every box is a single cell. The palette then has fewer entries than asked,
    // and none when no pixel is opaque.
    if (worst == boxes.end() || worst->error <= 0.0) break;
    const Box box = *worst;
    const int axis = box.axis;
    std::sort(cells.begin() + std::ptrdiff_t(box.begin), cells.begin() + std::ptrdiff_t(box.end),
              [axis](const Cell& a, const Cell& b) { return a.mean[axis] < b.mean[axis]; });
    // Split where the running count passes half, keeping a cell on each side.
    double total = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) total += cells[i].count;
    double running = 0;
    std::size_t split = box.begin + 1;
    // The split is never below begin + 1 or above end − 1. For counts 1, 1, 10 (half is 6), the
    // running count reaches only 2 before the loop ends, so the split is at begin + 2, giving
    // boxes of two cells and one cell.
    for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
      running += cells[i].count;
      split = i + 1;
      if (running >= total / 2) break;
    }
    *worst = measure(cells, box.begin, split);
    boxes.push_back(measure(cells, split, box.end));
  }
  std::vector<Rgb> palette;
  for (const Box& box : boxes) {
    double n = 0, sum[3] = {0, 0, 0};
    for (std::size_t i = box.begin; i < box.end; ++i) {
      n += cells[i].count;
      for (int k = 0; k < 3; ++k) sum[k] += double(cells[i].count) * cells[i].mean[k];
    }
    Rgb entry;
    // Every box holds a cell of count 1 or more, so n is never zero. The + 0.5 rounds the weighted
    // mean to the nearest level.
    for (int k = 0; k < 3; ++k) entry[std::size_t(k)] = std::uint8_t(std::clamp(sum[k] / n + 0.5, 0.0, 255.0));
    palette.push_back(entry);
  }
  return palette;
}

// ---- dithering --------------------------------------------------------------------------------

// The nearest palette entry of each histogram cell's centre, found on first use.
class NearestColour {
 public:
  explicit NearestColour(const std::vector<Rgb>& palette) : m_palette(palette), m_table(kCellCount, kUnknown) {}

  int operator()(int r, int g, int b) {
    const int cell = cellOf(r, g, b);
    std::uint16_t& entry = m_table[std::size_t(cell)];
    // A cell's entry is searched once, from the first value met in it with the kHalfStep bit set
    // in each channel, and every later value in that cell reuses the result. The palette has at
    // most 256 entries, so kUnknown never collides with an index.
    if (entry == kUnknown) entry = std::uint16_t(search(r | kHalfStep, g | kHalfStep, b | kHalfStep));
    return entry;
  }

 private:
  static constexpr std::uint16_t kUnknown = 0xffff;
  static constexpr int kHalfStep = 1 << (7 - kCellBits);

  int search(int r, int g, int b) const {
    int best = 0, bestDistance = 1 << 30;
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
      const int dr = r - m_palette[i][0], dg = g - m_palette[i][1], db = b - m_palette[i][2];
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = int(i);
      }
    }
    return best;
  }

  const std::vector<Rgb>& m_palette;
  std::vector<std::uint16_t> m_table;
};

// Floyd–Steinberg in serpentine order. Errors are kept in sixteenths; transparent pixels neither
// take nor pass on any.
void dither(const Image& image, IndexedImage& out) {
  const int w = image.width, h = image.height;
  // Leaves out the transparent entry, which is always last, so opaque pixels never map to it.
  const int colours = int(out.palette.size()) - (out.transparentIndex >= 0 ? 1 : 0);
  std::vector<Rgb> opaque(out.palette.begin(), out.palette.begin() + colours);
  NearestColour nearest(opaque);
  // Rows of 3 errors a pixel with one spare pixel at each end.
  std::vector<int> current(std::size_t(w + 2) * 3, 0), next(std::size_t(w + 2) * 3, 0);
  for (int y = 0; y < h; ++y) {
    const bool forward = y % 2 == 0;
    const int step = forward ? 1 : -1;
    std::fill(next.begin(), next.end(), 0);
    for (int i = 0; i < w; ++i) {
      const int x = forward ? i : w - 1 - i;
      const std::size_t at = std::size_t(y) * w + x;
      const std::uint8_t* p = image.rgba.data() + 4 * at;
      if (!isOpaque(p)) {
        out.indices[at] = std::uint8_t(out.transparentIndex);
        continue;
      }
      int* e = &current[std::size_t(x + 1) * 3];
      int value[3];
      // (e + 8) >> 4 rounds sixteenths to whole levels. For example, 7 × an error of 10 is 70,
      // which adds (70 + 8) >> 4 = 4 to the next pixel.
      for (int k = 0; k < 3; ++k) value[k] = std::clamp(int(p[k]) + ((e[k] + 8) >> 4), 0, 255);
      const int index = nearest(value[0], value[1], value[2]);
      out.indices[at] = std::uint8_t(index);
      for (int k = 0; k < 3; ++k) {
        const int error = value[k] - opaque[std::size_t(index)][std::size_t(k)];
        // The weights 7 + 3 + 5 + 1 make 16, and step mirrors the pattern on the right-to-left
        // rows.
        current[std::size_t(x + 1 + step) * 3 + k] += error * 7;
        next[std::size_t(x + 1 - step) * 3 + k] += error * 3;
        next[std::size_t(x + 1) * 3 + k] += error * 5;
        next[std::size_t(x + 1 + step) * 3 + k] += error;
      }
    }
    // The cleared next row becomes current, so each row starts with only the error passed down
    // from the row above.
    std::swap(current, next);
  }
}

}  // namespace

IndexedImage quantise(const Image& image) {
  IndexedImage out;
  out.width = image.width;
  out.height = image.height;
  out.indices.assign(std::size_t(image.width) * image.height, 0);
  if (quantiseExactly(image, out)) return out;

  // The failed exact attempt may have left indices behind; dither rewrites every one of them.
  out.palette.clear();
  out.transparentIndex = -1;
  bool transparent = false;
  for (std::size_t i = 0; i < out.indices.size() && !transparent; ++i) transparent = !isOpaque(image.rgba.data() + 4 * i);
  std::vector<Cell> cells = occupiedCells(image);
  // With transparency, one entry is left free so the transparent entry still fits in 256.
  out.palette = medianCut(cells, transparent ? kPaletteSize - 1 : kPaletteSize);
  if (transparent) {
    out.transparentIndex = int(out.palette.size());
    out.palette.push_back({0, 0, 0});
  }
  dither(image, out);
  return out;
}

}  // namespace imageio::detail
