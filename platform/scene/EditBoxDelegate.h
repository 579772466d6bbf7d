#pragma once

#include <string>

namespace scene {

class EditBox;

// Editing of an edit box: began, every change the user makes, ended, and the return key.
class EditBoxDelegate {
 public:
  virtual ~EditBoxDelegate() = default;
  virtual void editBoxEditingDidBegin(EditBox*) {}
  virtual void editBoxEditingDidEnd(EditBox*) {}
  virtual void editBoxTextChanged(EditBox*, const std::string&) {}
  virtual void editBoxReturn(EditBox*) {}
};

}  // namespace scene
