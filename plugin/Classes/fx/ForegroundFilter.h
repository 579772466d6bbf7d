#pragma once
// One filter object of the foreground filter catalogue, made by its catalogue name: an input
// picture, named float inputs with defaults of its own, and an output rendered on demand. The
// output is kept until the input or a value changes, so asking for it again costs nothing.
// One thread at a time.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "RgbaImage.h"

namespace fx {

class ForegroundFilter {
 public:
  // The filter our factory knows by this name ("CISharpenLuminance", "CIUnsharpMask"), else null.
  static std::unique_ptr<ForegroundFilter> create(std::string_view name);

  virtual ~ForegroundFilter() = default;
  ForegroundFilter(const ForegroundFilter&) = delete;
  ForegroundFilter& operator=(const ForegroundFilter&) = delete;

  void setInputImage(std::shared_ptr<const RgbaImage> image);
  // Every input back to the filter's own default.
  void setDefaults();
  // False, changing nothing, for a key the filter does not have.
  bool setValue(std::string_view key, float value);
  std::optional<float> value(std::string_view key) const;
  // Null without an input picture.
  std::shared_ptr<const RgbaImage> outputImage();

 protected:
  struct Input {
    const char* key;
    float defaultValue;
    float value;
  };
  explicit ForegroundFilter(std::vector<Input> inputs);
  float valueAt(std::size_t index) const { return m_inputs[index].value; }
  virtual std::shared_ptr<const RgbaImage> render(const std::shared_ptr<const RgbaImage>& input) const = 0;

 private:
  std::vector<Input> m_inputs;
  std::shared_ptr<const RgbaImage> m_input;
  std::shared_ptr<const RgbaImage> m_output;
};

}  // namespace fx
