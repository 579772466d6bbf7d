#pragma once
// The focus plug-in's result view: the photo's background (later blurred) with the cut-out drawn
// over it in the photo's rectangle, in the result pane beside the scribble view and at its size,
// so that one image rectangle serves both. It owns the result side of the control bar (blur
// types, blur metrics, the place of the filter controls) and composes the result at the photo's
// own size for Save and Copy.
//
// Connections. The focus engine reaches the view only through ResultViewLink (this view is its
// widget side). The view reaches the scribble view through a ResultScribbleLink:
// setScribbleView(ScribbleView*) wraps the real one, tests give a recording link. The blur side
// (background blur jobs, foreground filters) is a ResultBlurSide the view holds: setImage's
// filtering step and dealBlurBackgroundImage go to it; without one the cut-out shows unfiltered
// and blur jobs end at once. The main view builds the controls into its control bar
// (buildControls) and hides the blur types in blur-level mode (hideBlurType).
//
// Images. Every picture is an implicitly shared QImage in premultiplied RGBA, never written once
// set and replaced only on the main thread. The cut-out and the photo wrap the engine's
// SharedFocusImages without copying; the displayed foreground (the cut-out or its filtered form)
// and the displayed background (the photo or its blurred form) are what paint and compose.
//
// Threads: the main thread for everything except what ResultViewLink marks "any thread" or
// "worker", and photo(), cutOut(), imageSize(), isBlurStopped(), which the blur jobs read.

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>

#include "FocusImage.h"
#include "FocusRect.h"
#include "ResultControlBar.h"
#include "ResultBlurSide.h"
#include "ResultScribbleLink.h"
#include "ResultViewLink.h"

class ScribbleView;

class ShowImageView : public QWidget, public ResultViewLink {
  Q_OBJECT

 public:
  // The result pane's backdrop, grey 18.
  static constexpr QRgb kBackdrop = 0xFF121212;

  explicit ShowImageView(QWidget* parent = nullptr);
  ~ShowImageView() override;

  // ---- connections (main thread) ---------------------------------------------------------------
  // Not owned; the view must outlive this one's use of it, or be replaced by null first.
  void setScribbleView(ScribbleView* view);
  // Not owned; null disconnects.
  void setScribbleLink(ResultScribbleLink* link);
  ResultScribbleLink* scribbleLink() const { return m_scribble; }
  void setBlurSide(std::unique_ptr<ResultBlurSide> side);
  ResultBlurSide* blurSide() const { return m_blurSide.get(); }
  // Builds the result side of the control bar inside parent (once; later calls return the same
  // bar). The blur side, when present, builds its filter controls in it.
  ResultControlBar* buildControls(QWidget* parent);
  ResultControlBar* controls() const { return m_controls; }

  // ---- ResultViewLink ---------------------------------------------------------------------------
  void setImage(SharedFocusImage cutOut) override;
  void setBGImage(SharedFocusImage photo) override;
  void setBgCGImage(SharedFocusImage background) override;
  void setImageSize(int width, int height) override;
  void setSmallImageSize(int width, int height) override;
  void setImageCutAlgorithm(int algorithm) override;
  int getImageCutAlgorithm() const override;
  void setBlurMetrics(int metrics) override;
  void changeImageRect(const FocusRect& rectInView) override;
  void refresh() override;
  void changeBlurTypeUI(int type) override;
  void stopThread(bool stop) override;
  int blurMetrics() const override;
  void dealBlurBackgroundImage(bool preview, BlurJob& job) override;

  // ---- blur types and metrics (main thread) ----------------------------------------------------
  // A blur-type button (tag 401 to 404) pressed: nothing for the current type; else the scribble
  // view stops its work, the buttons show the new type and, 0.2 s later, the scribble view
  // applies it; the buttons then show the type in force, the old one when it was refused.
  void onBlurType(int tag);
  // As if the button of type + 400 were pressed.
  void setBlurType(int type);
  void hideBlurType(bool hide);
  // The metrics slider's action: stores its whole value and posts "blurBackgroundSmallAndBig".
  void changeBlurMetrics(int value);

  // ---- output (main thread) ----------------------------------------------------------------------
  // The displayed background then the displayed foreground, at the photo's size (imageSize()),
  // premultiplied; null without both the cut-out and the photo.
  QImage composite() const;
  // Writes the composite to path in the type its extension names, compared exactly: "png",
  // "jpg" (quality 90), "bmp", "tiff", "gif"; any other extension PNG data. False without images
  // (failure left empty) or when encoding or writing fails (failure gives the reason); a file
  // already at path stays as it was unless the whole new one is written.
  bool saveImage(const QString& path, QString* failure = nullptr);
  // Puts the composite on the clipboard; false without images.
  bool copyToClipboard();

  // ---- for the blur side -------------------------------------------------------------------------
  // Any thread.
  SharedFocusImage photo() const;
  SharedFocusImage cutOut() const;
  QSize imageSize() const;
  bool isBlurStopped() const { return m_bTreadStopFlagBlur.load(); }
  // The same flag, for a blur pass that polls it while it renders.
  const std::atomic<bool>& blurStopFlag() const { return m_bTreadStopFlagBlur; }
  // Main thread: the foreground to show and compose (the filtered cut-out); null is ignored.
  void setDisplayedForeground(const QImage& foreground);

  // ---- state, for the main view and tests ---------------------------------------------------------
  QImage displayedForeground() const { return m_cgShowImage; }
  QImage displayedBackground() const { return m_cgShowBgImage; }
  FocusRect imageRect() const { return m_imageRect; }
  // The image rectangle in this widget's Qt coordinates (y down).
  QRectF imageRectQt() const;
  bool isRefreshing() const { return m_bRefreshing; }
  QSize smallImageSize() const { return m_smallImageSize; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The view takes mouse events and acts on none: they reach neither the scribble view nor the
  // painting view behind.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // Goes to the scribble view (zoom).
  void wheelEvent(QWheelEvent* event) override;

 private:
  class ScribbleViewLink;

  void buildFilterControlsWhenReady();

  ResultScribbleLink* m_scribble = nullptr;
  std::unique_ptr<ResultScribbleLink> m_ownedScribbleLink;
  std::unique_ptr<ResultBlurSide> m_blurSide;
  QPointer<ResultControlBar> m_controls;
  bool m_filterControlsBuilt = false;

  QSize m_smallImageSize;
  FocusRect m_imageRect;
  bool m_bRefreshing = false;

  // The engine's pictures, read by the worker: replaced under the mutex.
  mutable std::mutex m_sourceMutex;
  SharedFocusImage m_cutOutSource;
  SharedFocusImage m_photoSource;

  QImage m_showImage;      // the cut-out as delivered
  QImage m_cgShowImage;    // the foreground as displayed
  QImage m_showBgImage;    // the unblurred photo
  QImage m_cgShowBgImage;  // the background as displayed

  int m_nCutAlgorithm = 0;
  std::atomic<int> m_nBlurMetrics{0};
  std::atomic<bool> m_bTreadStopFlagBlur{false};
  std::atomic<int> m_imageWidth{0}, m_imageHeight{0};
};
