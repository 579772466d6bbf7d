/*
 * Provides C entry points over canvases and brushes. A canvas pairs a TiledSurface with a
 * HistoryRecord of text lines, and one brush package is shared by the whole process. Calls that
 * change state append a C-locale line to the history; all but StrokeTo also echo it to standard
 * output. Brush handles are Brush pointers cast back and forth. CR_Init must succeed before
 * CR_CreateBrushFromPackage finds anything, and dirty-tile queries pass straight to the surface.
 */
#include "Corvelapi.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Brush.h"
#include "BrushPackage.h"
#include "BrushText.h"
#include "CanvasClock.h"
#include "ColorConversion.h"
#include "EventHistory.h"
#include "HistoryRecord.h"
#include "TiledSurface.h"

// The id comes from the canvas clock in seconds, so two canvases created within one second share
// it.
struct CR_CANVAS {
  std::uint32_t id = 0;
  corvel::HistoryRecord HistoryRecord;  // each line ends "\n\r"
  corvel::TiledSurface surface;
};

namespace {

// The one open package of the process.
std::unique_ptr<corvel::BrushPackage> s_ufBrushPackage;

corvel::Brush* brush_of(CR_HBRUSH brush) { return reinterpret_cast<corvel::Brush*>(brush); }
CR_HBRUSH handle_of(corvel::Brush* brush) { return reinterpret_cast<CR_HBRUSH>(brush); }

// Appends a history line of length characters from buffer (which holds at least 300), cut to
// 299 characters that still end "\n\r", and echoes it to standard output when asked.
void append_line(CR_HCANVAS canvas, char* buffer, std::size_t length, bool echo) {
  // Example: a 350-character line is cut to 299, and its last two characters are overwritten with
  // "\n\r".
  if (length > corvel::kMaxHistoryLine) {
    length = corvel::kMaxHistoryLine;
    std::memcpy(buffer + length - 2, "\n\r", 2);
  }
  if (echo) {
    std::fwrite(buffer, 1, length, stdout);
    std::fflush(stdout);
  }
  canvas->HistoryRecord.append(std::string_view(buffer, length));
}

// A history line formatted in the C locale.
void log_line(CR_HCANVAS canvas, bool echo, const char* format, ...) {
  char buffer[corvel::kMaxHistoryLine + 1];
  // uselocale changes only this thread's locale, and the previous locale is restored right after
  // formatting.
  const locale_t previous = uselocale(corvel::c_locale());
  va_list args;
  va_start(args, format);
  // vsnprintf returns the full length it wanted, which may exceed the buffer; append_line then
  // cuts the line and restores its ending. A negative result drops the line.
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  uselocale(previous);
  if (n >= 0) append_line(canvas, buffer, std::size_t(n), echo);
}

// The StrokeTo line comes with every input point, so it is built with to_chars, which needs no
// locale and writes what printf's %u, %d and %f write.
class LineBuilder {
 public:
  LineBuilder& text(std::string_view s) { return put(s.data(), s.size()); }
  template <class T>
  LineBuilder& number(T v) {
    char digits[64];
    return put(digits, std::size_t(std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
  }
  LineBuilder& fixed6(double v) {
    // Printing the largest double with %f takes about 317 characters: 309 digits, a sign, a point
    // and six decimals.
    char digits[400];  // %f of the largest double
    const auto end = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 6).ptr;
    return put(digits, std::size_t(end - digits));
  }
  char* data() { return m_buffer; }
  std::size_t size() const { return m_size; }

 private:
  LineBuilder& put(const char* p, std::size_t n) {
    // Silently stops at the buffer end. The buffer holds one character more than a history line,
    // so an overlong StrokeTo line still reaches append_line's cut-and-restore.
    n = std::min(n, sizeof m_buffer - m_size);
    std::memcpy(m_buffer + m_size, p, n);
    m_size += n;
    return *this;
  }
  char m_buffer[corvel::kMaxHistoryLine + 1];
  std::size_t m_size = 0;
};

// "brush.dat" → "brush.key", beside it.
std::string key_path(const std::string& package) {
  const std::size_t slash = package.rfind('/');
  const std::size_t dot = package.rfind('.');
  // A dot counts only after the last slash, so "dir.v2/brush" becomes "dir.v2/brush.key".
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? package.substr(0, dot) : package) + ".key";
}

corvel::Brush* loaded_brush(int (*load)(const char*, corvel::Brush*), const char* source) {
  auto brush = std::make_unique<corvel::Brush>();
  // On a nonzero load result, the unique_ptr frees the partly loaded brush.
  if (load(source, brush.get()) != 0) return nullptr;
  return brush.release();
}

}  // namespace

int CR_Init(const char* path) {
  if (!path) return 0;
  // Closes any package already open, so calling CR_Init again replaces it.
  CR_Uninit();
  s_ufBrushPackage = corvel::BrushPackage::open(path);
  if (!s_ufBrushPackage) return 0;
  const std::string key_file = key_path(path);
  std::string key;
  if (corvel::BrushPackage::read_key_file(key_file, &key)) {
    s_ufBrushPackage->set_password(std::move(key));
    // A wrong key is found now, not as brushes that fail to load later.
    if (!s_ufBrushPackage->password_opens_entries()) {
      std::printf("Brush package key %s does not open %s\n", key_file.c_str(), path);
      std::fflush(stdout);
      s_ufBrushPackage.reset();
      return 0;
    }
  } else {
    // A missing key file still leaves the package open without a password, and the call returns 1.
    std::printf("Brush package key %s is missing or malformed\n", key_file.c_str());
    std::fflush(stdout);
  }
  return 1;
}

int CR_Uninit(void) {
  if (!s_ufBrushPackage) return 0;
  const int result = s_ufBrushPackage->close();
  s_ufBrushPackage.reset();
  return result;
}

void CR_RGBToHSV(float* r, float* g, float* b) { corvel::rgb_to_hsv(r, g, b); }
void CR_HSVToRGB(float* h, float* s, float* v) { corvel::hsv_to_rgb(h, s, v); }

CR_HCANVAS CR_CreateCanvas(void) {
  auto* canvas = new CR_CANVAS;
  canvas->id = corvel::canvas_clock_now();
  log_line(canvas, true, "CreateCanvas = %u\n\r", canvas->id);
  return canvas;
}

void CR_SetTileProvider(CR_HCANVAS canvas, void* provider) { canvas->surface.set_provider(provider); }

void CR_DestroyCanvas(CR_HCANVAS canvas) {
  log_line(canvas, true, "DestroyCanvas = %u\n\r", canvas->id);
  delete canvas;
}

int CR_GetDirtyCount(CR_HCANVAS canvas) { return canvas->surface.GetDirtyCount(); }
unsigned char* CR_GetDirtyInfo(CR_HCANVAS canvas, int i, int* tx, int* ty) {
  return canvas->surface.GetDirtyInfo(i, tx, ty);
}
void CR_ClearDirty(CR_HCANVAS canvas) { canvas->surface.ClearDirty(); }
int CR_GetStrokeDirtyCount(CR_HCANVAS canvas) { return canvas->surface.GetStrokeDirtyCount(); }
unsigned char* CR_GetStrokeDirtyInfo(CR_HCANVAS canvas, int i, int* tx, int* ty) {
  return canvas->surface.GetStrokeDirtyInfo(i, tx, ty);
}
void CR_ClearStrokeDirty(CR_HCANVAS canvas) { canvas->surface.ClearStrokeDirty(); }
// Does the same as CR_ClearStrokeDirty.
void CR_ResetStrokeDirty(CR_HCANVAS canvas) { canvas->surface.ClearStrokeDirty(); }

CR_HBRUSH CR_CreateBrush(CR_HCANVAS canvas, const char* path) {
  corvel::Brush* brush = loaded_brush(corvel::LoadBrushSettingFromFile, path);
  // Without a canvas, the brush is loaded but nothing is written to the history.
  if (brush && canvas)
    log_line(canvas, true, "CreateBrush canvas = %u, file = %s\n\r", canvas->id, path);
  return handle_of(brush);
}

CR_HBRUSH CR_CreateBrushFromPackage(CR_HCANVAS canvas, const char* entry_name) {
  if (!s_ufBrushPackage || !entry_name) return nullptr;
  auto brush = std::make_unique<corvel::Brush>();
  if (corvel::LoadBrushSettingFromPackage(*s_ufBrushPackage, entry_name, brush.get()) != 0)
    return nullptr;
  if (canvas) {
    log_line(canvas, true, "CreateBrush canvas = %u, file = %s\n\r", canvas->id, entry_name);
  }
  return handle_of(brush.release());
}

void CR_SetBrushParam(CR_HCANVAS canvas, CR_HBRUSH brush, int item, float value) {
  brush_of(brush)->set_base_value(item, value);
  if (canvas) {
    log_line(canvas, true, "SetBrushParam canvas = %u, nItem = %d, fValue= %f \n\r", canvas->id,
             item, double(value));
  }
}

float CR_GetBrushParam(CR_HCANVAS, CR_HBRUSH brush, int item) {
  return brush_of(brush)->get_base_value(item);
}

void CR_DestroyBrush(CR_HCANVAS, CR_HBRUSH brush) { delete brush_of(brush); }

void CR_StrokeTo(CR_HCANVAS canvas, CR_HBRUSH brush, unsigned int colour, int x, int y,
                 float pressure, float interval) {
  corvel::Brush* b = brush_of(brush);
  b->set_color_word(colour);
  corvel::TiledSurface& surface = canvas->surface;
  surface.begin_atomic();
  // A negative interval ends the stroke: endstroke draws any point still held back by smoothing
  // and forgets the track.
  if (interval < 0.0f)
    b->endstroke(&surface);
  else
    b->stroketo(&surface, float(x), float(y), pressure, double(interval));
  surface.end_atomic();
  // "StrokeTo canvas = %u, color=%u, x= %d, y= %d, pressure = %f, interval=%f\n\r"
  LineBuilder line;
  line.text("StrokeTo canvas = ").number(canvas->id).text(", color=").number(colour);
  line.text(", x= ").number(x).text(", y= ").number(y);
  line.text(", pressure = ").fixed6(double(pressure)).text(", interval=").fixed6(double(interval));
  line.text("\n\r");
  // Not echoed, because this line comes with every input point.
  append_line(canvas, line.data(), line.size(), false);
}

void CR_SetBackGround(CR_HCANVAS canvas, const char* path) {
  log_line(canvas, true, "SetBackGround canvas = %u file = %s\n\r", canvas->id, path);
}

int CR_GetEventCount(CR_HCANVAS canvas) { return int(canvas->HistoryRecord.size()); }

int CR_GetEvent(CR_HCANVAS canvas, int nIndex, char* dst) {
  // A negative or out-of-range index returns -1, and dst is left untouched.
  if (!(nIndex >= 0 && std::size_t(nIndex) < canvas->HistoryRecord.size())) return -1;
  const std::string_view line = canvas->HistoryRecord[std::size_t(nIndex)];
  // dst must hold kMaxHistoryLine + 1 bytes, for the line and its terminator.
  const std::size_t n = std::min(line.size(), corvel::kMaxHistoryLine);
  std::memcpy(dst, line.data(), n);
  dst[n] = '\0';
  return 0;
}

int CR_SaveEventsAsText(CR_HCANVAS canvas, const char* path) {
  std::FILE* file = std::fopen(path, "w");
  if (!file) return -1;
  bool ok = true;
  for (std::size_t i = 0; i < canvas->HistoryRecord.size(); ++i) {
    const std::string_view line = canvas->HistoryRecord[i];
    // Lines are written raw, since each already ends "\n\r". A short write marks failure but does
    // not stop the loop.
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) ok = false;
  }
  if (std::fclose(file) != 0) ok = false;
  return ok ? 0 : -1;
}

int CR_SaveEventsToFile(CR_HCANVAS canvas, FILE* file) {
  return corvel::save_event_history(canvas->HistoryRecord, file);
}

int GetEventsFromFile(CR_HCANVAS canvas, FILE* file) {
  return corvel::load_event_history(file, &canvas->HistoryRecord);
}
