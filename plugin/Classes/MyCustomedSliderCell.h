#pragma once
// The blur metrics slider: a horizontal slider that draws its own bar, 5 points high, a grey
// track with the part up to the value filled blue (73, 148, 253), and a white round knob.

#include <QSlider>

class MyCustomedSliderCell : public QSlider {
  Q_OBJECT

 public:
  explicit MyCustomedSliderCell(QWidget* parent = nullptr);

  // The filled part's width for the current value: fraction × (width − 8).
  double filledWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
