#pragma once
// The focus plug-in's scribble view: the transparent widget that lies over the photo, takes the
// user's scribble and blur-level strokes (the painting view beneath draws them) and owns every
// computation on the photo through its ScribbleEngine. The widget adds what the engine cannot
// have: mouse, wheel and entry events turned into the engine's window points (y up), cursors, the
// outlines view, timers, the notifications it observes and posts, and the main-thread half of the
// worker's hand-overs (HandOverBridge).
//
// Every operation the main view, the marker and the result view call is a virtual member under
// its usual name, so that command tests can subclass the view. The view knows neither the main
// view nor the result view's widget: the result view and the marker come in as links, the radius
// slider and the marker's move state as functions the main view sets.
//
// Main thread only, except what ScribbleHost marks for the worker.

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FocusRect.h"
#include "MarkerLink.h"
#include "ResultViewLink.h"
#include "ScribbleEngine.h"
#include "ScribbleHost.h"
#include "docapi.h"

class ContourImageView;
class HandOverBridge;
class QEnterEvent;
class QMouseEvent;
class QWheelEvent;

class ScribbleView : public QWidget, public ScribbleHost {
  Q_OBJECT

 public:
  explicit ScribbleView(QWidget* parent = nullptr);
  // releaseData, then the observers and the working folder go.
  ~ScribbleView() override;

  // ---- set-up (the main view) -----------------------------------------------------------------
  virtual void setSKContext(CANVAS_HANDLE context);
  virtual void setPluginID(int id);
  virtual void setShowImageView(ResultViewLink* view);
  virtual void setRectangleMarkerView(MarkerLink* marker);
  // The radius slider (tag 50): its value, or nothing when there is no slider.
  virtual void setRadiusSliderSource(std::function<std::optional<float>()> source);
  // Whether the marker is visible and movable (the move cursor over the photo).
  virtual void setMarkerMoveState(std::function<bool()> visibleAndMovable);
  // Whether the main view has an import waiting to start: a mouse-down then begins no stroke
  // either.
  virtual void setImportPendingState(std::function<bool()> pending);
  // Shows the "Attention" alert with the text when the working document could not store work.
  virtual void setStoreFailureAlert(std::function<void(const QString& text)> alert);
  // "The window's content" and "the view two levels up": the overlay widget laid over the painting
  // view. Without one the view takes its parent's parent, else its top-level window.
  virtual void setContentWidget(QWidget* content);
  // Mouse entry and exit while the application is active.
  virtual void addTrackingArea();
  // Observes "changeTrimap", "stopCutOutThread", "changeGrabcutViewFrame" and
  // "blurBackgroundSmallAndBig"; the constructor schedules it after 0.02 s.
  virtual void initView();
  // Stops the worker and joins it; frees the engine's objects. The destructor calls it.
  virtual void releaseData();

  // ---- worker and queue -----------------------------------------------------------------------
  virtual int stopCutOutImageThread();
  virtual int cancelCutOutImageThread();
  virtual bool isEndThreadStatus() const;
  virtual void changeRectangleSegmentMask();
  virtual void grabCutWithScribble();
  virtual void sharedMatting(bool small);
  virtual void sharedMattingWithGrabCutMask();
  virtual void watershedSegmentation(bool small);
  virtual void blurBackground(bool small);
  virtual void blurBackgroundSmallAndBig();
  virtual void watershedSegmentAndBlur();

  // ---- import and geometry --------------------------------------------------------------------
  // Starts the import of a photo whose decode runs off the main thread, so the window keeps
  // drawing; `finished` gets 0 or -1 ("Attention") on the main thread once the photo is in or
  // refused. Meanwhile a mouse-down begins no stroke. False, and no `finished`, while an import
  // runs or after releaseData. path: the file's name as the system's bytes.
  virtual bool startImport(const QByteArray& path, std::function<void(int result)> finished);
  // From startImport until its `finished` is called.
  virtual bool isImporting() const;
  // The same import, the caller waiting for its decode: 0, or -1.
  virtual int importImage(const QByteArray& path);
  // After -1: why, as the alert's text; empty for a picture that could not be decoded.
  virtual QString importRefusal() const;
  virtual QString getImageFilePath() const;
  // The photo's rectangle in this view, y up.
  virtual FocusRect getImageRectInView();
  virtual void changeShowImageRect();
  virtual void changeGrabcutViewFrame();

  // ---- painting ---------------------------------------------------------------------------------
  // The marker forwards its events here while it is not moving, the main view a release while a
  // stroke is in progress; positions are read globally, so any widget's event will do.
  virtual void mouseDown(const QMouseEvent* event);
  virtual void mouseDragged(const QMouseEvent* event);
  virtual void mouseUp(const QMouseEvent* event);
  virtual bool beResponsingMouseEvents() const;
  // The result view forwards its wheel here.
  virtual void scrollWheel(const QWheelEvent* event);
  virtual void mouseEntered();
  virtual void mouseExited();
  // The cursor for the marker's move state, the mode and the tool.
  virtual void setCursor();
  using QWidget::setCursor;

  virtual void changeBrush(const char* name);
  virtual void changeBrushRadius(float sliderValue);
  virtual void changeColor(std::uint32_t colour);
  virtual void setBlurMode(int mode);
  virtual int getBlurMode() const;
  virtual void setPaintStatus(int status);
  virtual int getPaintStatus() const;
  virtual void setPaintBlurLevel(int level);
  virtual int getBlurLevel() const;
  virtual int getBlurType() const;
  virtual void undo();
  virtual void redo();
  virtual void clearScribble();
  virtual void changeCanvasScale(float scale);
  virtual void onFitToView();
  virtual void onNormalView();
  virtual float getCanvasScale() const;

  // ---- blur types and outlines ----------------------------------------------------------------
  virtual void setBlurType(int type);
  virtual void setContourImage(SharedFocusImage image);

  // The engine (the result view's blur jobs, tests); owned by the view.
  ScribbleEngine& engine() { return *m_engine; }
  const ScribbleEngine& engine() const { return *m_engine; }
  HandOverBridge& handOverBridge() { return *m_bridge; }
  ContourImageView* contourImageView() const { return m_contourImageView; }

 protected:
  // ScribbleHost
  void postDisplayMattImage(SharedFocusImage cutOut, std::uint64_t number) override;
  void postRefreshTrimapMask(TrimapMask mask, std::uint64_t number) override;
  void wakeMain() override;
  std::string photoResizeFolder() override;
  std::optional<float> radiusSliderValue() override;
  void postZoomChanged() override;
  void postInfoStatus(const std::string& text) override;
  void imageRectChanged(const FocusRect& rectInView) override;
  void contourImageChanged() override;
  void hideOutlines() override;
  void scheduleAfter(double seconds, std::function<void()> call) override;
  void workNotStored(const std::string& text) override;

  // Qt events, forwarded to the Parts' handlers.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* contentWidget() const;
  // Hands the engine the content size and this view's frame in it (y up); a changed layout pans
  // the document so that the photo, the marker and the cut keep together.
  void syncLayout();
  // A global position as a window point of the engine (the content's coordinates, y up).
  FocusPoint windowPoint(const QPointF& global) const;
  // This view's rectangle (y up) as a Qt rectangle of this view.
  QRect qtRect(const FocusRect& rect) const;
  void showOutlines();
  // The main thread's half of an import.
  void endImport();

  std::unique_ptr<ScribbleEngine> m_engine;
  std::unique_ptr<HandOverBridge> m_bridge;
  ContourImageView* m_contourImageView = nullptr;
  QPointer<QWidget> m_content;
  std::function<std::optional<float>()> m_radiusSlider;
  std::function<bool()> m_markerMovable;
  std::function<bool()> m_importPending;
  std::function<void(int)> m_importFinished;
  std::function<void(const QString&)> m_storeFailureAlert;
  bool m_tracking = true;
  bool m_observing = false;
};
