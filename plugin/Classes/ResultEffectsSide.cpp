/*
 * Connects the view to the blur and the filters. Blur jobs pass the view's photo, size and metrics
 * to ResultBlur, and the foreground that the filter controls render is pushed back into the view,
 * which is then refreshed.
 */
#include "ResultEffectsSide.h"

#include "ShowImageView.h"

ResultEffectsSide::ResultEffectsSide(ShowImageView& view) : m_view(view), m_blur(view.blurStopFlag()) {}

ResultEffectsSide::~ResultEffectsSide() = default;

void ResultEffectsSide::dealBlurBackgroundImage(bool preview, BlurJob& job) {
  const QSize size = m_view.imageSize();
  m_blur.dealBlurBackgroundImage(preview, {m_view.photo(), size.width(), size.height(), m_view.blurMetrics()}, job);
}

void ResultEffectsSide::buildFilterControls(QWidget* area) {
  if (!area) return;
  // Deletes any earlier controls and the hidden area that may have held them, so only one set
  // exists, now inside area.
  delete m_controls.data();
  m_hiddenArea.reset();
  attach(area);
}

void ResultEffectsSide::attach(QWidget* area) {
  m_controls = new ForegroundFilterControls(area, area);
  // The view is the connection's context object, so the connection ends when the view is
  // destroyed.
  QObject::connect(m_controls, &ForegroundFilterControls::foregroundRendered, &m_view, [this](const QImage& image) {
    m_view.setDisplayedForeground(image);
    m_view.refresh();
  });
}

ForegroundFilterControls* ResultEffectsSide::controls() {
  if (!m_controls) {
    // Filtering works without a control bar too (tests, a view not yet laid out).
    m_hiddenArea = std::make_unique<QWidget>();
    attach(m_hiddenArea.get());
  }
  return m_controls;
}

void ResultEffectsSide::foregroundChanged(const QImage& cutOut) {
  ForegroundFilterControls* filters = controls();
  // The size is set before the cut-out it is meant for.
  filters->setImageSize(m_view.imageSize());
  filters->setCutOut(cutOut);
}
