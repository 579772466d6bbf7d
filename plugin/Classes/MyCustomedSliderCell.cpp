/*
 * Paints a horizontal slider as a rounded grey track, a blue part filled up to the value, and a
 * white knob centred at the end of the fill. filledWidth maps the value's share of the range onto
 * the track between the two insets, and paintEvent uses that one width for both the fill and the
 * knob.
 */
#include "MyCustomedSliderCell.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kBarHeight = 5.0;
constexpr double kBarRadius = 2.5;
constexpr double kInset = 4.0;  // the bar's ends, where the knob's centre stops
constexpr double kKnobRadius = 7.0;
const QColor kTrack(128, 128, 128);
const QColor kFilled(73, 148, 253);

}  // namespace

MyCustomedSliderCell::MyCustomedSliderCell(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  // Sixteen points, so the knob's 14-point diameter fits with a point to spare above and below.
  setMinimumHeight(int(2 * kKnobRadius) + 2);
}

double MyCustomedSliderCell::filledWidth() const {
  const double span = maximum() - minimum();
  // An empty range gives zero instead of dividing by zero; for a range of 0 to 100, a value of 25
  // and a width of 108, the fill is 0.25 × 100 = 25.
  const double fraction = span > 0 ? (value() - minimum()) / span : 0.0;
  return fraction * (width() - 2 * kInset);
}

void MyCustomedSliderCell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF bar(kInset, height() / 2.0 - kBarHeight / 2, width() - 2 * kInset, kBarHeight);
  painter.setBrush(kTrack);
  painter.drawRoundedRect(bar, kBarRadius, kBarRadius);
  const double filled = filledWidth();
  painter.setBrush(kFilled);
  painter.drawRoundedRect(QRectF(bar.x(), bar.y(), filled, kBarHeight), kBarRadius, kBarRadius);
  painter.setBrush(Qt::white);
  painter.setPen(QPen(QColor(90, 90, 90), 1));
  painter.drawEllipse(QPointF(bar.x() + filled, height() / 2.0), kKnobRadius - 1, kKnobRadius - 1);
}
