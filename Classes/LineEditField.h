#pragma once
// The edit box's field on the desktop: a line edit laid over the painting view, which the scene
// places and shows every frame. The user's edits (textEdited, not textChanged, which setText
// raises too), the end of editing, the return key and the focus reach the edit box. Decimal
// mode accepts C-locale numbers only.

#include <QLineEdit>

#include "NativeTextField.h"

class LineEditField : public QLineEdit {
  Q_OBJECT

 public:
  LineEditField(QWidget* paintingView, scene::NativeTextFieldEvents& events);

  // The factory the host installs with scene::EditBox::setNativeFieldFactory: each box gets a
  // field that is a child of the painting view.
  static scene::NativeTextFieldFactory factory(QWidget* paintingView);

  void setDecimal(bool decimal);

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  scene::NativeTextFieldEvents& m_events;
};
