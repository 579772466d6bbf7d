/*
 * Implements the crprobe commands. run_probe picks a command by its first argument, and each
 * command parses its own options. It then either drives the engine on a fresh in-memory TileStore
 * or goes through the flat CR_ interface, writing results to out and messages to err. The drawing
 * commands wrap every engine call in begin_atomic/end_atomic. The package and history commands
 * pair each init or create with its uninit or destroy on every path after it. Status 2 means bad
 * arguments and 1 a failed open or write.
 */
#include "Probe.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

#include <zip.h>

#include <cstdio>

#include "Brush.h"
#include "BrushSettings.h"
#include "CanvasClock.h"
#include "Corvelapi.h"
#include "TileStore.h"
#include "TiledSurface.h"

namespace brushtest {

namespace {

std::optional<double> parse_number(const std::string& text) {
  // Empty text has to be refused here: strtod would stop at once with end on the terminator, which
  // passes the check below.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod must consume the whole text, so "1.5x" gives nullopt rather than 1.5.
  if (*end != '\0') return std::nullopt;
  return v;
}

std::optional<unsigned long> parse_word(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, so "0xFF8000" works, while
  // "010" reads as 8.
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (*end != '\0') return std::nullopt;
  return v;
}

// Numbers separated by sep; nullopt when one is not a number.
std::optional<std::vector<double>> parse_list(const std::string& text, char sep) {
  std::vector<double> values;
  std::stringstream in(text);
  std::string item;
  // An empty item, as in "1,,2", is refused by parse_number and fails the whole list. A trailing
  // separator, as in "1,2,", yields no further item and gives {1, 2}.
  while (std::getline(in, item, sep)) {
    auto v = parse_number(item);
    if (!v) return std::nullopt;
    values.push_back(*v);
  }
  return values;
}

void print_tiles(std::ostream& out, const char* label, const std::vector<std::pair<int, int>>& t) {
  out << label;
  // An empty list prints the bare label, e.g. "requests\n", with no trailing space.
  if (!t.empty()) out << ' ' << format_tiles(t);
  out << '\n';
}

int dab_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 4) {
    err << "usage: crprobe dab X Y RADIUS [options]\n";
    return 2;
  }
  const auto x = parse_number(args[1]), y = parse_number(args[2]), radius = parse_number(args[3]);
  if (!x || !y || !radius) {
    err << "crprobe: X, Y and RADIUS must be numbers\n";
    return 2;
  }
  double opaque = 1, hardness = 1, eraser_alpha = 1, ratio = 1, angle = 0;
  unsigned long colour = 0xFFFFFF;
  // Options come as name/value pairs from index 4 on; a final name with no value is a usage error.
  for (std::size_t i = 4; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) {
      err << "crprobe: " << args[i] << " needs a value\n";
      return 2;
    }
    const std::string& name = args[i];
    if (name == "--colour") {
      auto w = parse_word(args[i + 1]);
      // The comma expression writes the message and then returns 2.
      if (!w) return err << "crprobe: bad colour\n", 2;
      colour = *w;
      continue;
    }
    auto v = parse_number(args[i + 1]);
    // Maps the option name to the variable it sets. An unknown name gives null and is refused
    // below, together with a value that is not a number.
    double* slot = name == "--opaque"         ? &opaque
                   : name == "--hardness"     ? &hardness
                   : name == "--eraser-alpha" ? &eraser_alpha
                   : name == "--ratio"        ? &ratio
                   : name == "--angle"        ? &angle
                                              : nullptr;
    if (!slot || !v) {
      err << "crprobe: bad option " << name << '\n';
      return 2;
    }
    *slot = *v;
  }

  TileStore tiles;
  corvel::TiledSurface surface;
  surface.set_provider(&tiles);
  surface.begin_atomic();
  // The colour word is 0xBBGGRR with red in the low byte. For example, 0x0000FF gives r = 1, g =
  // 0, b = 0, each channel divided by 255 into 0..1.
  const bool painted = surface.draw_dab(
      float(*x), float(*y), float(*radius), float((colour & 0xff) / 255.0),
      float(((colour >> 8) & 0xff) / 255.0), float(((colour >> 16) & 0xff) / 255.0),
      float(opaque), float(hardness), float(eraser_alpha), float(ratio), float(angle));
  surface.end_atomic();

  std::vector<std::pair<int, int>> requested, dirty;
  // Requests keep the order in which the surface asked for tiles, while dirty tiles follow the
  // surface's own listing. The two orders can differ, as the dab tests expect.
  for (const TileRequest& r : tiles.requests()) requested.push_back({r.tx, r.ty});
  for (int i = 0; i < surface.GetDirtyCount(); ++i) {
    int tx = 0, ty = 0;
    surface.GetDirtyInfo(i, &tx, &ty);
    dirty.push_back({tx, ty});
  }
  out << "painted " << (painted ? "yes" : "no") << '\n';
  print_tiles(out, "requests", requested);
  print_tiles(out, "dirty", dirty);
  return 0;
}

int stroke_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  corvel::Brush brush;
  // A fixed seed gives the brush the same random numbers on every run, so the printed pixels
  // repeat.
  brush.random().seed(1);
  std::vector<std::vector<double>> points;
  std::vector<std::pair<int, int>> pixels;
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) {
      err << "crprobe: " << args[i] << " needs a value\n";
      return 2;
    }
    const std::string& name = args[i];
    const std::string& value = args[i + 1];
    if (name == "--set") {
      const auto eq = value.find('=');
      // With no '=' the whole value becomes the index and v stays nullopt, so the setting is
      // refused. A fractional index such as "3.7=1" is truncated to 3. A setting is also refused
      // whenever set_base_value returns false.
      auto index = parse_number(value.substr(0, eq));
      auto v = eq == std::string::npos ? std::nullopt : parse_number(value.substr(eq + 1));
      if (!index || !v || !brush.set_base_value(int(*index), float(*v))) {
        err << "crprobe: bad setting " << value << '\n';
        return 2;
      }
    } else if (name == "--colour") {
      auto w = parse_word(value);
      if (!w) return err << "crprobe: bad colour\n", 2;
      brush.set_color_word(std::uint32_t(*w));
    } else if (name == "--points") {
      std::stringstream in(value);
      std::string item;
      while (std::getline(in, item, ';')) {
        auto p = parse_list(item, ',');
        // Each point is X,Y,DTIME with an optional fourth PRESSURE; fewer than three or more than
        // four numbers is an error.
        if (!p || p->size() < 3 || p->size() > 4) {
          err << "crprobe: bad point " << item << '\n';
          return 2;
        }
        points.push_back(*p);
      }
    } else if (name == "--pixel") {
      auto p = parse_list(value, ',');
      if (!p || p->size() != 2) {
        err << "crprobe: bad pixel " << value << '\n';
        return 2;
      }
      pixels.push_back({int((*p)[0]), int((*p)[1])});
    } else {
      err << "crprobe: bad option " << name << '\n';
      return 2;
    }
  }

  TileStore tiles;
  corvel::TiledSurface surface;
  surface.set_provider(&tiles);
  // Each point gets its own atomic section. endstroke then runs in a last one, so that a point the
  // smoothing still holds is drawn before pixels are read.
  for (const auto& p : points) {
    surface.begin_atomic();
    // The arguments go to stroketo in the order x, y, pressure (1 when not given), dtime, taken
    // from p[2].
    brush.stroketo(&surface, float(p[0]), float(p[1]), p.size() > 3 ? float(p[3]) : 1.0f, p[2]);
    surface.end_atomic();
  }
  surface.begin_atomic();
  brush.endstroke(&surface);
  surface.end_atomic();

  for (const auto& [px, py] : pixels) {
    // A pixel in a tile that was never created prints as 0 0 0 0.
    const Pixel c = tiles.pixel(px, py);
    out << c[0] << ' ' << c[1] << ' ' << c[2] << ' ' << c[3] << '\n';
  }
  return 0;
}

// Every entry of a package: its name, compression and encryption, in name order.
int list_package(const std::string& path, std::ostream& out, std::ostream& err) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) {
    err << "crprobe: cannot open " << path << '\n';
    return 1;
  }
  std::vector<std::string> lines;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    // An entry whose stat fails is skipped without a message.
    if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0) continue;
    const char* method = st.comp_method == ZIP_CM_DEFLATE ? "deflate"
                         : st.comp_method == ZIP_CM_STORE ? "store"
                                                          : "other";
    const char* encryption = st.encryption_method == ZIP_EM_NONE          ? "none"
                             : st.encryption_method == ZIP_EM_TRAD_PKWARE ? "pkware"
                                                                          : "other";
    lines.push_back(std::string(st.name) + " " + method + " " + encryption);
  }
  zip_discard(archive);
  // Each line begins with the entry name, so sorting whole lines orders them by name.
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines) out << line << '\n';
  return 0;
}

// One entry through the flat interface: its 38 base values as "name value".
int package_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3) {
    err << "usage: crprobe package PACKAGE (--list | ENTRY)\n";
    return 2;
  }
  if (args[2] == "--list") return list_package(args[1], out, err);
  // After a successful CR_Init, both later exits call CR_Uninit, and the brush is destroyed before
  // it.
  if (!CR_Init(args[1].c_str())) {
    err << "crprobe: cannot open " << args[1] << '\n';
    return 1;
  }
  CR_HBRUSH brush = CR_CreateBrushFromPackage(nullptr, args[2].c_str());
  if (!brush) {
    CR_Uninit();
    err << "crprobe: no brush " << args[2] << " in " << args[1] << '\n';
    return 1;
  }
  for (int i = 0; i < corvel::BRUSH_SETTINGS_COUNT; ++i) {
    char value[64];
    // The "%f" format always prints six decimals whatever the stream's state, e.g. 0.500000.
    std::snprintf(value, sizeof value, "%f", double(CR_GetBrushParam(nullptr, brush, i)));
    out << corvel::brush_setting_name(i) << ' ' << value << '\n';
  }
  CR_DestroyBrush(nullptr, brush);
  CR_Uninit();
  return 0;
}

// The clock lambda captures nothing, so the chosen time is kept in this global for it to read.
std::uint32_t s_probeClock = 0;

// The history container of a canvas holding only its creation line.
int history_save_command(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  std::optional<unsigned long> id;
  // Only "history-save FILE" or "history-save FILE --id N" with a valid N is accepted; an
  // unparsable N falls through to the usage message.
  if (args.size() == 4 && args[2] == "--id") id = parse_word(args[3]);
  if (args.size() != 2 && !id) {
    err << "usage: crprobe history-save FILE [--id SECONDS]\n";
    return 2;
  }
  if (id) {
    s_probeClock = std::uint32_t(*id);
    // The clock is set before CR_CreateCanvas, so the canvas's creation line carries the given
    // time.
    corvel::set_canvas_clock([] { return s_probeClock; });
  }
  std::FILE* file = std::fopen(args[1].c_str(), "wb");
  if (!file) {
    err << "crprobe: cannot write " << args[1] << '\n';
    return 1;
  }
  CR_HCANVAS canvas = CR_CreateCanvas();
  const int saved = CR_SaveEventsToFile(canvas, file);
  // fclose is checked because buffered writes can fail only when the file is closed.
  const bool closed = std::fclose(file) == 0;
  // The clock is reset before the canvas is destroyed, so no later canvas reads the probe's time.
  corvel::set_canvas_clock(nullptr);
  // Destroying the canvas would log (and print) one more line; the file holds one only.
  CR_DestroyCanvas(canvas);
  return saved == 0 && closed ? 0 : 1;
}

}  // namespace

int run_probe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Dispatch compares only the first argument; each command checks the rest itself.
  if (!args.empty() && args[0] == "dab") return dab_command(args, out, err);
  if (!args.empty() && args[0] == "stroke") return stroke_command(args, out, err);
  if (!args.empty() && args[0] == "package") return package_command(args, out, err);
  if (!args.empty() && args[0] == "history-save") return history_save_command(args, out, err);
  err << "usage: crprobe dab|stroke|package|history-save ...\n";
  return 2;
}

}  // namespace brushtest
