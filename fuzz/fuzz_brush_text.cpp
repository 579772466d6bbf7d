// The brush setting text, as a package entry's text and as a setting file, then a short stroke
// with the brush it gave: settings that make a stroke hang show up as a timeout.

#include <cstdint>

#include "Brush.h"
#include "BrushText.h"
#include "FuzzInput.h"

namespace {

// Dabs go nowhere: only the dynamics are under test here.
class NullSurface : public corvel::Surface {
 public:
  bool draw_dab(float, float, float, float, float, float, float, float, float, float, float) override {
    return true;
  }
  void get_color(float, float, float, float* r, float* g, float* b, float* a) override {
    *r = *g = *b = *a = 0.0f;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzzinput::text(data, size);
  {
    fuzzinput::TempFile file(data, size, ".bru");
    corvel::Brush fromFile;
    corvel::LoadBrushSettingFromFile(file.path().c_str(), &fromFile);
  }
  corvel::Brush brush;
  corvel::LoadBrushSettingFromText(text.c_str(), &brush);
  brush.settings_base_values_have_changed();
  NullSurface surface;
  for (int i = 0; i < 20; ++i) {
    brush.stroketo(&surface, 10.0f * i, 5.0f * i, 0.5f, 0.01);
  }
  brush.endstroke(&surface);
  return 0;
}
