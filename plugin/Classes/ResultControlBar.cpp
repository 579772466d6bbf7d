/*
 * Builds and lays out the result control bar: a dark rounded panel of four icon buttons, then the
 * metrics slider, then the filter area taking the remaining width. The bar follows its parent's
 * size through an event filter, and every resize centres the panel and the slider vertically
 * again. A click only emits blurTypePressed with the button's tag; showing the selection is
 * separate and goes through showSelectedBlurType, which swaps icons.
 */
#include "ResultControlBar.h"

#include <QIcon>
#include <QPixmap>
#include <QResizeEvent>
#include <QToolButton>

#include "LoadBundleImage.h"
#include "MyCustomedSliderCell.h"

namespace {

constexpr int kButtonWidth = 48, kButtonHeight = 36;  // the drawn size of the blur-type images
constexpr int kPanelPadding = 2;
// Four buttons with padding before, between and after them: 4 × 48 + 5 × 2 = 202 wide, and 36 + 2
// × 2 = 40 high.
constexpr int kPanelWidth = 4 * kButtonWidth + 5 * kPanelPadding;
constexpr int kPanelHeight = kButtonHeight + 2 * kPanelPadding;
constexpr int kGap = 8;
constexpr int kSliderWidth = 96;
constexpr int kFirstTag = 401;

QString imageName(int tag, bool selected) {
  // Tag 401 gives "mat-blur-type-1.png", and "mat-blur-type-1-a.png" when selected.
  return QStringLiteral("mat-blur-type-%1%2.png").arg(tag - 400).arg(selected ? "-a" : "");
}

}  // namespace

ResultControlBar::ResultControlBar(QWidget* parent) : QWidget(parent) {
  m_blurTypeView = new QWidget(this);
  m_blurTypeView->setObjectName(QStringLiteral("blurTypeView"));
  m_blurTypeView->setAttribute(Qt::WA_StyledBackground);
  m_blurTypeView->setStyleSheet(QStringLiteral("#blurTypeView { background-color: rgb(18, 18, 18); border-radius: 2px; }"));
  for (int i = 0; i < 4; ++i) {
    const int tag = kFirstTag + i;
    auto* button = new QToolButton(m_blurTypeView);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(kButtonWidth, kButtonHeight));
    button->setIcon(QIcon(LoadBundleImage(imageName(tag, false))));
    button->setGeometry(kPanelPadding + i * (kButtonWidth + kPanelPadding), kPanelPadding, kButtonWidth, kButtonHeight);
    // The tag is captured by value, so each button reports its own.
    connect(button, &QToolButton::clicked, this, [this, tag] { emit blurTypePressed(tag); });
    m_blurTypeButtons[std::size_t(i)] = button;
  }
  m_blurTypeView->resize(kPanelWidth, kPanelHeight);

  m_blurMetricsSlider = new MyCustomedSliderCell(this);
  m_blurMetricsSlider->setRange(kMetricsMinimum, kMetricsMaximum);
  m_blurMetricsSlider->setPageStep(1);
  // One action when the knob is let go, not one per step passed on the way.
  m_blurMetricsSlider->setTracking(false);

  m_filterArea = new QWidget(this);
  if (parent) {
    // The filter keeps the bar covering the parent's whole rect whenever the parent is resized.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
  }
  layoutChildren();
}

bool ResultControlBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // The event is passed on unchanged; the filter only watches.
  return QWidget::eventFilter(watched, event);
}

QToolButton* ResultControlBar::blurTypeButton(int tag) const {
  const int index = tag - kFirstTag;
  return index >= 0 && index < 4 ? m_blurTypeButtons[std::size_t(index)] : nullptr;
}

void ResultControlBar::showSelectedBlurType(int tag) {
  // Every icon is reset first, so at most one shows as selected; a tag outside 401 to 404 leaves
  // none selected and m_selectedTag at 0.
  for (int i = 0; i < 4; ++i) m_blurTypeButtons[std::size_t(i)]->setIcon(QIcon(LoadBundleImage(imageName(kFirstTag + i, false))));
  QToolButton* selected = blurTypeButton(tag);
  m_selectedTag = selected ? tag : 0;
  if (selected) selected->setIcon(QIcon(LoadBundleImage(imageName(tag, true))));
}

void ResultControlBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void ResultControlBar::layoutChildren() {
  const int h = height();
  m_blurTypeView->move(0, (h - kPanelHeight) / 2);
  const int sliderX = kPanelWidth + kGap;
  // The slider keeps its minimum height and is centred; a bar shorter than the slider gives it a
  // negative y.
  const int sliderHeight = m_blurMetricsSlider->minimumHeight();
  m_blurMetricsSlider->setGeometry(sliderX, (h - sliderHeight) / 2, kSliderWidth, sliderHeight);
  const int filterX = sliderX + kSliderWidth + kGap;
  // The filter area starts at 202 + 8 + 96 + 8 = 314 and takes whatever width remains, or zero
  // when the bar is narrower than that.
  m_filterArea->setGeometry(filterX, 0, std::max(0, width() - filterX), h);
}
