#pragma once
// What the result view and its save commands need of the scribble view: the blur type it last
// applied, stopping its work, applying a preset, its wheel (zoom), and the two questions Save and
// Copy ask (a photo loaded, the worker idle). ShowImageView::setScribbleView wraps the real
// ScribbleView in one of these; tests give a recording one. Main thread only.

class QWheelEvent;

class ResultScribbleLink {
 public:
  virtual ~ResultScribbleLink() = default;

  virtual int getBlurType() const = 0;
  virtual void stopCutOutImageThread() = 0;
  // Applies blur type 1 to 4 (the preset strokes, then the blur).
  virtual void setBlurType(int type) = 0;
  // A wheel turn over the result view, whose frame is the scribble view's.
  virtual void scrollWheel(const QWheelEvent* event) = 0;
  // Greater than 0 once a photo is loaded.
  virtual float getCanvasScale() const = 0;
  // True while no worker job runs.
  virtual bool isEndThreadStatus() const = 0;
};
