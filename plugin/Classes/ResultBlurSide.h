#pragma once
// The blur side of the result view: the background blur jobs and the foreground filters. The
// result view holds one (ShowImageView::setBlurSide) and hands it what only it can do; without
// one the view shows the cut-out as it came and the blur jobs end at once.
//
// What the blur side may use of the view: ShowImageView::photo(), cutOut(), imageSize(),
// blurMetrics(), isBlurStopped() on any thread; setDisplayedForeground(), setBgCGImage(),
// refresh() on the main thread.
//
// Threads: dealBlurBackgroundImage on the worker; everything else on the main thread.

#include <QImage>

class BlurJob;
class QWidget;

class ResultBlurSide {
 public:
  virtual ~ResultBlurSide() = default;

  // The preview (true) or full-size (false) blur of the view's photo around job.cutOut().
  virtual void dealBlurBackgroundImage(bool preview, BlurJob& job) = 0;
  // A new cut-out arrived (the view already shows it unfiltered): the filter list comes alive and
  // the chosen filter is applied, its result going to ShowImageView::setDisplayedForeground.
  virtual void foregroundChanged(const QImage& cutOut) = 0;
  // Builds the three foreground filter controls inside area (the control bar's filter place),
  // once, when the view has both its controls and its blur side.
  virtual void buildFilterControls(QWidget* area) = 0;
};
