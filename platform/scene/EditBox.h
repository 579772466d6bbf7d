#pragma once
// A one-line text entry: a button-like box drawn by the scene, with the host's text field laid
// over it. Every frame the field takes the box's world rectangle in view points (y down), and it
// is shown only while the box, each ancestor and the running scene are. A tap inside the box, or
// openKeyboard(), opens the field for typing. setText changes the text without raising events;
// the user's edits reach the delegate as text changed, with UTF-8 text.
//
// The host installs a factory for its fields; without one each box keeps a MemoryTextField.

#include <memory>
#include <string>

#include "ControlButton.h"
#include "EditBoxDelegate.h"
#include "NativeTextField.h"

namespace scene {

class EditBox : public ControlButton, private NativeTextFieldEvents {
 public:
  enum InputMode { kInputModeAny = NativeTextField::kInputAny, kInputModeDecimal = NativeTextField::kInputDecimal };
  enum ReturnType { kReturnDefault = 0, kReturnDone = 1, kReturnSend = 2, kReturnSearch = 3, kReturnGo = 4 };

  static EditBox* create(Size size, Scale9Sprite* background);
  ~EditBox() override;

  // Null restores the in-memory field for boxes made afterwards.
  static void setNativeFieldFactory(NativeTextFieldFactory factory);

  void setText(const std::string& text);
  std::string text() const;
  void setFontSize(float size);
  void setFontColor(Color3B colour);
  void setInputMode(int mode);
  void setReturnType(int type);
  void setDelegate(EditBoxDelegate* delegate) { m_delegate = delegate; }
  EditBoxDelegate* delegate() const { return m_delegate; }
  void openKeyboard();

  NativeTextField* nativeField() const { return m_field.get(); }

  void onEnter() override;
  void onExit() override;
  void setVisible(bool visible) override;

 protected:
  EditBox() = default;

 private:
  void fieldDidBegin() override;
  void fieldTextChanged(const std::string& text) override;
  void fieldDidEnd() override;
  void fieldReturn() override;

  void tapped(Ref* sender, unsigned event);
  // Places and shows or hides the field from the box's state now.
  void syncField(float dt = 0);
  bool isOnStage() const;

  std::unique_ptr<NativeTextField> m_field;
  EditBoxDelegate* m_delegate = nullptr;
};

}  // namespace scene
