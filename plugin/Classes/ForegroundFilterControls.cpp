/*
 * Drives a foreground filter over a cut-out picture from a filter list, a parameter list and a
 * slider. setCutOut() wraps the picture for the filters and selects the first filter. Choosing a
 * filter makes a new filter handle over the picture held in m_filterCIImageForeground. Moving the
 * slider sets one parameter on that handle and shows the handle's output. Every picture shown is
 * emitted as foregroundRendered. Entry 0 of the filter list is "Null", so list index i stands for
 * filter i − 1.
 */
#include "ForegroundFilterControls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

#include "ForegroundFilters.h"
#include "RgbaImage.h"

namespace {

// The picture's bytes as the filters read them, kept alive by a copy of the QImage (shared, so
// no pixel is copied).
std::shared_ptr<const fx::RgbaImage> asRgba(const QImage& image) {
  // Converts only when needed; a picture that is already premultiplied RGBA is shared as it is.
  const QImage premultiplied = image.format() == QImage::Format_RGBA8888_Premultiplied
                                   ? image
                                   : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  // keeper travels with the wrapped bytes, so they live as long as the RgbaImage does.
  auto keeper = std::make_shared<const QImage>(premultiplied);
  return fx::RgbaImage::wrap(keeper->constBits(), keeper->width(), keeper->height(),
                             std::size_t(keeper->bytesPerLine()), keeper);
}

// The filters' picture as a QImage over the same bytes.
QImage asQImage(const std::shared_ptr<const fx::RgbaImage>& image) {
  if (!image) return {};
  // A heap copy of the shared pointer rides with the QImage. The cleanup function deletes it when
  // the last QImage over these bytes goes, which releases the picture.
  auto* keeper = new std::shared_ptr<const fx::RgbaImage>(image);
  return QImage(
      image->pixels(), image->width(), image->height(), qsizetype(image->bytesPerRow()),
      QImage::Format_RGBA8888_Premultiplied,
      [](void* kept) { delete static_cast<std::shared_ptr<const fx::RgbaImage>*>(kept); }, keeper);
}

}  // namespace

ForegroundFilterControls::ForegroundFilterControls(QWidget* area, QObject* parent) : QObject(parent) {
  m_filterPopBtnForeground = new QComboBox(area);
  m_filterParaPopBtnForeground = new QComboBox(area);
  m_sliderFilterForeground = new QSlider(Qt::Horizontal, area);
  // The slider works in integer steps from 0 to kSliderSteps; sliderValue and setSliderRange map
  // those steps onto the parameter's float range.
  m_sliderFilterForeground->setRange(0, kSliderSteps);
  // The lists are as wide as their longest entry ("Unsharp Mask", "Sharpness"), so no name is
  // cut; the slider takes what is left, short of the window's edge.
  for (QComboBox* list : {m_filterPopBtnForeground, m_filterParaPopBtnForeground})
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_sliderFilterForeground->setMinimumWidth(48);
  auto* layout = new QHBoxLayout(area);
  layout->setContentsMargins(0, 0, 8, 0);
  layout->setSpacing(6);
  layout->addWidget(m_filterPopBtnForeground);
  layout->addWidget(m_filterParaPopBtnForeground);
  layout->addWidget(m_sliderFilterForeground, 1);

  // Index 0 means no filter, so filter e sits at index e + 1.
  m_filterPopBtnForeground->addItem(QStringLiteral("Null"));
  for (int e = 0; e < GetForegroundFilterCount(); ++e)
    m_filterPopBtnForeground->addItem(QString::fromUtf8(GetForegroundFilterName(e)));
  m_filterPopBtnForeground->setCurrentIndex(0);
  // All three controls stay disabled until setCutOut gives them a picture.
  m_filterPopBtnForeground->setEnabled(false);
  m_filterParaPopBtnForeground->setEnabled(false);
  m_sliderFilterForeground->setEnabled(false);

  // activated fires only on a user's choice. Code-driven changes go through setForegroundFilter
  // and setForegroundFilterPara, which call the handlers themselves.
  connect(m_filterPopBtnForeground, &QComboBox::activated, this, &ForegroundFilterControls::onForegroundFilter);
  connect(m_filterParaPopBtnForeground, &QComboBox::activated, this,
          &ForegroundFilterControls::onForegroundFilterPara);
  // Dragging emits many valueChanged signals; scheduleSliderRender turns them into queued renders.
  connect(m_sliderFilterForeground, &QSlider::valueChanged, this, &ForegroundFilterControls::scheduleSliderRender);
}

ForegroundFilterControls::~ForegroundFilterControls() {
  // The handle belongs to this object and is destroyed with it.
  if (m_imageFilterHandleForeground) DestroyForegroundFilter(m_imageFilterHandleForeground);
}

// ---- slider -------------------------------------------------------------------------------------------

float ForegroundFilterControls::sliderValue() const {
  // A linear map: for example, a slider at half of kSliderSteps over the range 2..6 gives 4.
  const double fraction = double(m_sliderFilterForeground->value()) / kSliderSteps;
  return float(m_sliderMinimum + fraction * (double(m_sliderMaximum) - m_sliderMinimum));
}

void ForegroundFilterControls::setSliderRange(float minimum, float maximum, float value) {
  m_sliderMinimum = minimum;
  m_sliderMaximum = maximum;
  // The inverse map, clamped to the slider's ends; for example, value 5 in 2..6 gives fraction
  // 0.75. An empty or reversed range puts the slider at 0.
  const double fraction = maximum > minimum ? (double(value) - minimum) / (double(maximum) - minimum) : 0.0;
  // Blocked so that placing the slider does not queue a render through valueChanged.
  const QSignalBlocker quiet(m_sliderFilterForeground);
  m_sliderFilterForeground->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * kSliderSteps)));
}

void ForegroundFilterControls::scheduleSliderRender() {
  // Signals that arrive before the queued call runs add nothing, so one render uses the latest
  // slider position.
  if (m_sliderRenderQueued) return;
  m_sliderRenderQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_sliderRenderQueued = false;
        onForegroundFilterSlider();
      },
      Qt::QueuedConnection);
}

// ---- pictures ---------------------------------------------------------------------------------------

QImage ForegroundFilterControls::render(const std::shared_ptr<const fx::RgbaImage>& image) const {
  if (!image) return {};
  const QImage picture = asQImage(image);
  // When m_imageSize is unset, the output is shown at its own size.
  const QSize size = m_imageSize.isEmpty() ? picture.size() : m_imageSize;
  if (picture.size() == size) return picture;
  // A plain draw of the picture's working-size rectangle, nothing scaled.
  QImage out(size, QImage::Format_RGBA8888_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const QRect whole(QPoint(0, 0), size);
  painter.drawImage(whole, picture, whole);
  return out;
}

void ForegroundFilterControls::showForeground(const QImage& image) {
  // A null picture leaves the shown one in place and emits nothing.
  if (image.isNull()) return;
  m_shownForeground = image;
  emit foregroundRendered(image);
}

void ForegroundFilterControls::setCutOut(const QImage& cutOut) {
  if (cutOut.isNull()) return;
  // m_showImage keeps the unfiltered picture for the "Null" entry.
  m_showImage = cutOut;
  m_cutOut = asRgba(cutOut);
  m_filterCIImageForeground = m_cutOut;
  m_shownForeground = cutOut;
  refreshFilterUI();
}

// ---- the filter list ----------------------------------------------------------------------------------

void ForegroundFilterControls::refreshFilterUI() {
  m_filterParaPopBtnForeground->setEnabled(false);
  m_sliderFilterForeground->setEnabled(false);
  // Forgetting the current filter makes onForegroundFilter run even when the list already shows
  // index 1.
  m_nCurrentForegroundFilterIndex = -1;
  if (!m_cutOut) {
    m_filterPopBtnForeground->setEnabled(false);
    return;
  }
  m_filterPopBtnForeground->setEnabled(true);
  // Selects the first real filter (list index 1) for the new cut-out.
  setForegroundFilter(1);
}

void ForegroundFilterControls::setForegroundFilter(int index) {
  {
    // Blocked so that only the handler call below reacts to the change.
    const QSignalBlocker quiet(m_filterPopBtnForeground);
    m_filterPopBtnForeground->setCurrentIndex(index);
  }
  onForegroundFilter();
}

void ForegroundFilterControls::onForegroundFilter() {
  const int i = m_filterPopBtnForeground->currentIndex();
  // Choosing the filter already shown does nothing, so the handle and its parameters stay as they
  // are.
  if (i == m_nCurrentForegroundFilterIndex) return;
  // "Null" (index 0) and an empty selection (−1) show the unfiltered cut-out.
  if (i <= 0) {
    m_filterParaPopBtnForeground->clear();
    m_filterParaPopBtnForeground->setEnabled(false);
    m_sliderFilterForeground->setEnabled(false);
    // The handle stays until the next filter replaces it.
    m_filterCIImageForeground = m_cutOut;
    showForeground(m_showImage);
  } else {
    const int e = i - 1;
    // Blocked while the parameter list is refilled, so clearing and adding items trigger no
    // handler.
    const QSignalBlocker quiet(m_filterParaPopBtnForeground);
    m_filterParaPopBtnForeground->clear();
    if (GetForegroundFilterParamCount(e) > 0) {
      m_filterParaPopBtnForeground->setEnabled(true);
      for (int j = 0; j < GetForegroundFilterParamCount(e); ++j)
        m_filterParaPopBtnForeground->addItem(QString::fromUtf8(GetForegroundFilterParamName(e, j)));
      m_filterParaPopBtnForeground->setCurrentIndex(0);
      m_sliderFilterForeground->setEnabled(true);
      // The slider is placed at parameter 0's default before the handle is created below.
      setSliderRange(GetForegroundFilterParamMin(e, 0), GetForegroundFilterParamMax(e, 0),
                     GetForegroundFilterParamDefault(e, 0));
    } else {
      m_filterParaPopBtnForeground->setEnabled(false);
      m_sliderFilterForeground->setEnabled(false);
    }
    dealFilterForegroundImage();
  }
  // Recorded last, so a repeat of this selection is caught at the top.
  m_nCurrentForegroundFilterIndex = i;
}

void ForegroundFilterControls::dealFilterForegroundImage() {
  if (!m_cutOut) return;
  // The previous handle is destroyed before the new one is made, so at most one exists at a time.
  if (m_imageFilterHandleForeground) {
    DestroyForegroundFilter(m_imageFilterHandleForeground);
    m_imageFilterHandleForeground = nullptr;
  }
  if (!m_filterCIImageForeground) m_filterCIImageForeground = m_cutOut;
  m_imageFilterHandleForeground =
      CreateForegroundFilter(m_filterCIImageForeground, m_filterPopBtnForeground->currentIndex() - 1);
  // If the handle cannot be made or gives no output, the unfiltered cut-out is shown instead.
  m_filterCIImageForeground =
      m_imageFilterHandleForeground ? GetForegroundFilterOutput(m_imageFilterHandleForeground) : m_cutOut;
  if (!m_filterCIImageForeground) m_filterCIImageForeground = m_cutOut;
  showForeground(render(m_filterCIImageForeground));
}

// ---- the parameter list and the slider ------------------------------------------------------------

void ForegroundFilterControls::setForegroundFilterPara(int index) {
  {
    const QSignalBlocker quiet(m_filterParaPopBtnForeground);
    m_filterParaPopBtnForeground->setCurrentIndex(index);
  }
  onForegroundFilterPara();
}

void ForegroundFilterControls::onForegroundFilterPara() {
  m_sliderFilterForeground->setEnabled(true);
  const int e = m_filterPopBtnForeground->currentIndex() - 1;
  const int j = m_filterParaPopBtnForeground->currentIndex();
  const float minimum = GetForegroundFilterParamMin(e, j);
  const float maximum = GetForegroundFilterParamMax(e, j);
  // A parameter whose minimum is not below its maximum has no range to slide, so the slider stays
  // disabled.
  if (minimum >= maximum) {
    m_sliderFilterForeground->setEnabled(false);
    return;
  }
  // The slider is placed at the handle's current value for parameter j, so switching between
  // parameters keeps values set earlier.
  setSliderRange(minimum, maximum, GetForegroundFilterParam(m_imageFilterHandleForeground, j));
}

void ForegroundFilterControls::setForegroundFilterSlider(float value) {
  // Keeps the range and moves the slider, then renders at once instead of through the queue.
  setSliderRange(m_sliderMinimum, m_sliderMaximum, value);
  onForegroundFilterSlider();
}

void ForegroundFilterControls::onForegroundFilterSlider() {
  // Without a handle, the slider changes nothing.
  if (!m_imageFilterHandleForeground) return;
  SetForegroundFilterParam(m_imageFilterHandleForeground, m_filterParaPopBtnForeground->currentIndex(),
                           sliderValue());
  std::shared_ptr<const fx::RgbaImage> output = GetForegroundFilterOutput(m_imageFilterHandleForeground);
  // A missing output leaves the last picture shown.
  if (!output) return;
  m_filterCIImageForeground = std::move(output);
  showForeground(render(m_filterCIImageForeground));
}
