// BMP pictures coded in runs of palette indexes (compression 1, RLE8, at 8 bits a pixel; 2, RLE4,
// at 4 bits), read here as the format describes them: every run stays on the row where it begins,
// and only an end of line or a delta moves on to another row. The codecs carry a run that begins
// at a row's end, and a delta that reaches it, into the next row, and refuse a run that passes it:
// a file whose runs cover its rows' padding came out shifted by a row, its last rows lost, or was
// called damaged. Other BMPs go to the codecs.
//
// What a file leaves out is read as the codecs read it: pixels that a delta or an early end of
// line or of the picture skips take palette index 0, an index past the palette is black, and a
// stream that ends before its last row is whole is a damaged file. Rows come bottom first unless
// the height is negative.

#include <algorithm>
#include <array>
#include <cstdint>
#include <opencv2/core.hpp>
#include <optional>

#include "ByteOrder.h"
#include "Decoders.h"
#include "TextHeader.h"

namespace imageio::detail {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t kRle8 = 1, kRle4 = 2;
// The file header, then the info header (BITMAPINFOHEADER and every later one begin alike).
constexpr std::size_t kInfoAt = 14, kInfoBytes = 40;

struct RunLayout {
  std::int64_t width = 0, height = 0;  // as declared: a negative height puts the top row first
  int bits = 8;
  std::size_t paletteAt = 0, paletteEntries = 0, dataAt = 0;
};

// The header of a BMP coded in runs; none for any other file.
std::optional<RunLayout> runLayout(Bytes b) {
  if (b.size() < kInfoAt + kInfoBytes || !startsWith(b, "BM") || le32(b, kInfoAt) < kInfoBytes) return std::nullopt;
  const std::uint32_t bits = le16(b, 28), compression = le32(b, 30);
  if (!(compression == kRle8 && bits == 8) && !(compression == kRle4 && bits == 4)) return std::nullopt;
  RunLayout l;
  l.width = static_cast<std::int32_t>(le32(b, 18));
  l.height = static_cast<std::int32_t>(le32(b, 22));
  l.bits = int(bits);
  l.paletteAt = kInfoAt + le32(b, kInfoAt);
  const std::uint32_t used = le32(b, 46);
  l.paletteEntries = used != 0 ? used : std::size_t{1} << bits;
  l.dataAt = le32(b, 10);
  return l;
}

using Palette = std::array<cv::Vec3b, 256>;

// Four bytes an entry (blue, green, red, unused); null when they are more than 256 or run past the
// file, which the codecs refuse too.
std::optional<Palette> paletteOf(Bytes b, const RunLayout& l) {
  if (l.paletteEntries > 256 || l.paletteAt > b.size() || (b.size() - l.paletteAt) / 4 < l.paletteEntries)
    return std::nullopt;
  Palette palette{};
  for (std::size_t i = 0; i < l.paletteEntries; ++i) {
    const std::uint8_t* entry = b.data() + l.paletteAt + 4 * i;
    palette[i] = {entry[0], entry[1], entry[2]};
  }
  return palette;
}

// The runs drawn onto a picture already filled with index 0. x and y are where the next pixel
// goes, y counting rows in the order they are coded.
class RunDecoder {
 public:
  RunDecoder(cv::Mat& bgr, const Palette& palette, int bits, bool topDown)
      : m_bgr(bgr), m_palette(palette), m_bits(bits), m_topDown(topDown),
        m_width(std::uint32_t(bgr.cols)), m_height(std::uint32_t(bgr.rows)) {}

  // Whether the picture is whole: its end of picture, or its last row ended, reached before the
  // data runs out.
  bool decode(Bytes data) {
    std::size_t at = 0;
    while (m_y < m_height) {
      if (data.size() - at < 2) return ended();
      const std::uint8_t count = data[at], code = data[at + 1];
      at += 2;
      if (count > 0) {
        run(count, code);
        continue;
      }
      if (code == 0) {  // end of line
        m_x = 0;
        ++m_y;
      } else if (code == 1) {  // end of picture
        return true;
      } else if (code == 2) {  // delta: right, then on by rows
        if (data.size() - at < 2) return ended();
        m_x = std::min(m_x + data[at], m_width);
        m_y += data[at + 1];
        at += 2;
      } else {  // code indexes as they stand, padded to an even count of bytes
        const std::size_t bytes = m_bits == 8 ? code : (code + 1u) / 2;
        if (data.size() - at < bytes) return ended();
        absolute(data.subspan(at, bytes), code);
        at = std::min(data.size(), at + bytes + bytes % 2);
      }
    }
    return true;
  }

 private:
  bool ended() const { return m_y >= m_height || (m_y + 1 == m_height && m_x == m_width); }

  // The pixels left on the current row, at most count.
  std::uint32_t onRow(std::uint32_t count) const { return std::min(count, m_width - m_x); }
  cv::Vec3b* rowAtX() {
    return m_bgr.ptr<cv::Vec3b>(int(m_topDown ? m_y : m_height - 1 - m_y)) + m_x;
  }

  // count pixels of one index, or at 4 bits of the two in the byte by turns (the high one first).
  void run(std::uint32_t count, std::uint8_t indexes) {
    const std::uint32_t drawn = onRow(count);
    cv::Vec3b* p = rowAtX();
    if (m_bits == 8) {
      std::fill_n(p, drawn, m_palette[indexes]);
    } else {
      const cv::Vec3b pair[2] = {m_palette[indexes >> 4], m_palette[indexes & 0x0F]};
      for (std::uint32_t i = 0; i < drawn; ++i) p[i] = pair[i & 1];
    }
    m_x += drawn;
  }

  void absolute(Bytes indexes, std::uint32_t count) {
    const std::uint32_t drawn = onRow(count);
    cv::Vec3b* p = rowAtX();
    for (std::uint32_t i = 0; i < drawn; ++i) {
      const std::uint8_t index = m_bits == 8 ? indexes[i] : (i & 1 ? indexes[i / 2] & 0x0F : indexes[i / 2] >> 4);
      p[i] = m_palette[index];
    }
    m_x += drawn;
  }

  cv::Mat& m_bgr;
  const Palette& m_palette;
  const int m_bits;
  const bool m_topDown;
  const std::uint32_t m_width, m_height;
  std::uint32_t m_x = 0, m_y = 0;
};

}  // namespace

ReaderRoute decodeRunLengthBmp(std::span<const std::uint8_t> bytes, cv::Mat& out) {
  const std::optional<RunLayout> layout = runLayout(bytes);
  if (!layout) return ReaderRoute::Codecs;
  const std::uint64_t height = std::uint64_t(layout->height < 0 ? -layout->height : layout->height);
  if (layout->width <= 0 || !withinPixelCap(std::uint64_t(layout->width), height)) return ReaderRoute::Failed;
  const std::optional<Palette> palette = paletteOf(bytes, *layout);
  if (!palette) return ReaderRoute::Failed;
  const Bytes data = layout->dataAt < bytes.size() ? bytes.subspan(layout->dataAt) : Bytes();
  cv::Mat bgr;
  bgr.allocator = out.allocator;
  bgr.create(int(height), int(layout->width), CV_8UC3);
  bgr.setTo(cv::Scalar((*palette)[0][0], (*palette)[0][1], (*palette)[0][2]));
  if (!RunDecoder(bgr, *palette, layout->bits, layout->height < 0).decode(data)) return ReaderRoute::Failed;
  out = std::move(bgr);
  return ReaderRoute::Decoded;
}

}  // namespace imageio::detail
