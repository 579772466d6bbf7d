#pragma once
// The result view's blur side as the plug-in runs it: the GPU background blur (ResultBlur) over
// the view's photo, size, metrics and stop flag, and the foreground filter controls, whose
// rendered foreground becomes the view's displayed one.
//
// The main view makes one for its ShowImageView (ShowImageView::setBlurSide) and the view owns
// it. Threads as ResultBlurSide says; the GPU objects are released when the view lets it go,
// which must be after the engine's worker has been joined.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "ForegroundFilterControls.h"
#include "ResultBlur.h"
#include "ResultBlurSide.h"

class ShowImageView;

class ResultEffectsSide final : public ResultBlurSide {
 public:
  explicit ResultEffectsSide(ShowImageView& view);
  ~ResultEffectsSide() override;

  void dealBlurBackgroundImage(bool preview, BlurJob& job) override;
  void foregroundChanged(const QImage& cutOut) override;
  void buildFilterControls(QWidget* area) override;

  // Null until the controls are built (or once their area is gone).
  ForegroundFilterControls* filterControls() const { return m_controls; }
  ResultBlur& blur() { return m_blur; }

 private:
  ForegroundFilterControls* controls();
  void attach(QWidget* area);

  ShowImageView& m_view;
  ResultBlur m_blur;
  QPointer<ForegroundFilterControls> m_controls;  // a child of its area
  std::unique_ptr<QWidget> m_hiddenArea;  // the controls' place while the view has no control bar
};
