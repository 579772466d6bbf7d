#pragma once
// The host's text field that an edit box lays over the view while it is shown: the scene tells
// it where to stand and what to look like, and it reports the user's editing back through its
// events. setText from the scene raises no event; only the user's edits do.
//
// No GL header here: a Qt host includes this file.

#include <functional>
#include <memory>
#include <string>

#include "Geometry.h"

namespace scene {

// What a field reports; the edit box passes it on to its delegate. Text is UTF-8.
class NativeTextFieldEvents {
 public:
  virtual ~NativeTextFieldEvents() = default;
  virtual void fieldDidBegin() = 0;
  virtual void fieldTextChanged(const std::string& text) = 0;
  virtual void fieldDidEnd() = 0;
  virtual void fieldReturn() = 0;
};

class NativeTextField {
 public:
  // Input modes and return types as the edit box numbers them.
  enum InputMode { kInputAny = 0, kInputDecimal = 5 };

  virtual ~NativeTextField() = default;
  // The node's rectangle in view points (origin top-left, y down).
  virtual void setRect(Rect viewRect) = 0;
  virtual void setShown(bool shown) = 0;
  virtual void setText(const std::string& text) = 0;
  virtual std::string text() const = 0;
  virtual void setFontSize(float size) = 0;
  virtual void setFontColor(Color3B colour) = 0;
  virtual void setInputMode(int mode) = 0;
  virtual void setReturnType(int type) = 0;
  // Takes the keyboard focus so the user can type.
  virtual void openForTyping() = 0;
};

// Makes the host's field for an edit box; the field reports to the events it is given, which
// outlive it.
using NativeTextFieldFactory = std::function<std::unique_ptr<NativeTextField>(NativeTextFieldEvents&)>;

// The field used without a host: it keeps its state in memory, and a test types into it.
class MemoryTextField : public NativeTextField {
 public:
  explicit MemoryTextField(NativeTextFieldEvents& events) : m_events(events) {}

  void setRect(Rect viewRect) override { m_rect = viewRect; }
  void setShown(bool shown) override { m_shown = shown; }
  void setText(const std::string& text) override { m_text = text; }
  std::string text() const override { return m_text; }
  void setFontSize(float size) override { m_fontSize = size; }
  void setFontColor(Color3B colour) override { m_fontColour = colour; }
  void setInputMode(int mode) override { m_inputMode = mode; }
  void setReturnType(int type) override { m_returnType = type; }
  void openForTyping() override;

  // The user's side. type() replaces the text, as a field does after each keystroke; in decimal
  // mode a text that is not a C-locale number is refused and nothing is raised.
  bool type(const std::string& text);
  void pressReturn() { m_events.fieldReturn(); }
  void finish();

  Rect rect() const { return m_rect; }
  bool isShown() const { return m_shown; }
  bool isOpen() const { return m_open; }
  float fontSize() const { return m_fontSize; }
  int inputMode() const { return m_inputMode; }
  int returnType() const { return m_returnType; }

 private:
  NativeTextFieldEvents& m_events;
  Rect m_rect;
  std::string m_text;
  bool m_shown = false, m_open = false;
  float m_fontSize = 12;
  Color3B m_fontColour;
  int m_inputMode = kInputAny, m_returnType = 0;
};

// A partial or whole decimal number in the C locale: optional sign, digits, one point.
bool isDecimalText(const std::string& text);

}  // namespace scene
