/*
 * Maps catalogue filter names to concrete filter classes, and holds each filter's named float
 * inputs with a lazily rendered output. Every new input picture, reset to defaults or changed
 * value clears the cached output. outputImage renders again only when the cache is empty and a
 * picture is set.
 */
#include "ForegroundFilter.h"

#include <utility>

#include "SharpenLuminanceFilter.h"
#include "UnsharpMaskFilter.h"

namespace fx {

std::unique_ptr<ForegroundFilter> ForegroundFilter::create(std::string_view name) {
  if (name == "CISharpenLuminance") return std::make_unique<SharpenLuminanceFilter>();
  if (name == "CIUnsharpMask") return std::make_unique<UnsharpMaskFilter>();
  // An unknown name gives null, which CreateForegroundFilter and ApplyForegroundFilter pass on as
  // their own null.
  return nullptr;
}

ForegroundFilter::ForegroundFilter(std::vector<Input> inputs) : m_inputs(std::move(inputs)) {}

void ForegroundFilter::setInputImage(std::shared_ptr<const RgbaImage> image) {
  m_input = std::move(image);
  // Cleared even when the same picture is set again.
  m_output.reset();
}

void ForegroundFilter::setDefaults() {
  for (Input& input : m_inputs) input.value = input.defaultValue;
  m_output.reset();
}

bool ForegroundFilter::setValue(std::string_view key, float value) {
  for (Input& input : m_inputs) {
    if (key != input.key) continue;
    // Setting an equal value keeps the cached output. Only the first input with a matching key is
    // changed.
    if (input.value != value) m_output.reset();
    input.value = value;
    return true;
  }
  return false;
}

std::optional<float> ForegroundFilter::value(std::string_view key) const {
  for (const Input& input : m_inputs)
    if (key == input.key) return input.value;
  return std::nullopt;
}

std::shared_ptr<const RgbaImage> ForegroundFilter::outputImage() {
  // With no input picture the cache stays null and nothing renders.
  if (!m_output && m_input) m_output = render(m_input);
  return m_output;
}

}  // namespace fx
