/*
 * Lets the scene drive a QLineEdit that is a child of the painting view through its native text
 * field interface. factory holds the view in a QPointer and makes no field once the view is gone.
 * Each field gets an adapter that forwards geometry, text, font and input mode to it. The field
 * itself reports edits, focus, end of editing and return to the events object.
 */
#include "LineEditField.h"

#include <QDoubleValidator>
#include <QLocale>
#include <QPointer>

namespace {

// The scene's side of one field; it deletes its line edit when the edit box goes.
class LineEditAdapter : public scene::NativeTextField {
 public:
  explicit LineEditAdapter(LineEditField* edit) : m_edit(edit) {}
  // The QPointer becomes null if the view deletes its child first, so every method checks it and
  // the destructor deletes only a live edit.
  ~LineEditAdapter() override { delete m_edit.data(); }

  void setRect(scene::Rect r) override {
    if (m_edit) {
      // Each value is rounded on its own: x 0.4 and width 10.5 become 0 and 11.
      m_edit->setGeometry(qRound(r.minX()), qRound(r.minY()), qRound(r.size.width), qRound(r.size.height));
    }
  }
  void setShown(bool shown) override {
    if (m_edit && m_edit->isVisible() != shown) m_edit->setVisible(shown);
  }
  void setText(const std::string& text) override {
    if (m_edit) m_edit->setText(QString::fromStdString(text));
  }
  std::string text() const override { return m_edit ? m_edit->text().toStdString() : std::string(); }
  void setFontSize(float size) override {
    // A zero or negative size keeps the current font.
    if (!m_edit || size <= 0) return;
    QFont font = m_edit->font();
    font.setPixelSize(qRound(size));
    m_edit->setFont(font);
  }
  void setFontColor(scene::Color3B c) override {
    if (!m_edit) return;
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, QColor(c.r, c.g, c.b));
    m_edit->setPalette(palette);
  }
  void setInputMode(int mode) override {
    // Any mode other than kInputDecimal removes the validator.
    if (m_edit) m_edit->setDecimal(mode == kInputDecimal);
  }
  void setReturnType(int) override {}
  void openForTyping() override {
    if (!m_edit) return;
    m_edit->setFocus(Qt::OtherFocusReason);
  }

 private:
  QPointer<LineEditField> m_edit;
};

}  // namespace

LineEditField::LineEditField(QWidget* paintingView, scene::NativeTextFieldEvents& events)
    : QLineEdit(paintingView), m_events(events) {
  hide();
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { m_events.fieldTextChanged(text.toStdString()); });
  connect(this, &QLineEdit::editingFinished, this, [this] { m_events.fieldDidEnd(); });
  connect(this, &QLineEdit::returnPressed, this, [this] { m_events.fieldReturn(); });
}

scene::NativeTextFieldFactory LineEditField::factory(QWidget* paintingView) {
  QPointer<QWidget> view(paintingView);
  return [view](scene::NativeTextFieldEvents& events) -> std::unique_ptr<scene::NativeTextField> {
    if (!view) return nullptr;
    return std::make_unique<LineEditAdapter>(new LineEditField(view, events));
  };
}

void LineEditField::setDecimal(bool decimal) {
  if (!decimal) {
    setValidator(nullptr);
    return;
  }
  // The validator is parented to the field, and the C locale makes a point, never a comma, the
  // decimal separator.
  auto* validator = new QDoubleValidator(this);
  validator->setLocale(QLocale::c());
  validator->setNotation(QDoubleValidator::StandardNotation);
  setValidator(validator);
}

void LineEditField::focusInEvent(QFocusEvent* event) {
  // The base handling runs first, so the field already has focus when the events object learns of
  // it.
  QLineEdit::focusInEvent(event);
  m_events.fieldDidBegin();
}
