#pragma once
// The result side of the control bar: the blur-type panel with its four buttons (tags 401 to 404
// name blur types 1 to 4), the blur metrics slider (whole numbers 1 to 10) and the place of the
// three foreground filter controls, left to right. ShowImageView builds it inside the widget the
// main view gives (the control bar's right half) and reacts to it; the bar itself only lays out
// and shows.

#include <QWidget>
#include <array>

class MyCustomedSliderCell;
class QToolButton;

class ResultControlBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMetricsMinimum = 1;
  static constexpr int kMetricsMaximum = 10;

  explicit ResultControlBar(QWidget* parent = nullptr);

  // The panel holding the four blur-type buttons (hidden in blur-level mode).
  QWidget* blurTypeView() const { return m_blurTypeView; }
  // The button of tag 401 to 404; null for any other tag.
  QToolButton* blurTypeButton(int tag) const;
  MyCustomedSliderCell* blurMetricsSlider() const { return m_blurMetricsSlider; }
  // Where the blur side builds its three filter controls.
  QWidget* filterArea() const { return m_filterArea; }

  // Every button its normal image, then the button of tag its selected one (none outside
  // 401 to 404).
  void showSelectedBlurType(int tag);
  // The tag of the button showing its selected image, 0 when none does.
  int selectedBlurTypeTag() const { return m_selectedTag; }

 signals:
  void blurTypePressed(int tag);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutChildren();

  QWidget* m_blurTypeView = nullptr;
  std::array<QToolButton*, 4> m_blurTypeButtons{};
  MyCustomedSliderCell* m_blurMetricsSlider = nullptr;
  QWidget* m_filterArea = nullptr;
  int m_selectedTag = 0;
};
