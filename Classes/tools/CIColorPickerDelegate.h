#pragma once

namespace tools {

// Hears every colour a picker chooses, components 0 to 255.
class CIColorPickerDelegate {
 public:
  virtual void colorPickerValueChanged(int red, int green, int blue) = 0;

 protected:
  ~CIColorPickerDelegate() = default;
};

}  // namespace tools
