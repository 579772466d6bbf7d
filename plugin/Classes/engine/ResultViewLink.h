#pragma once
// The focus engine's only way to the result view, and the blur job's way back into the engine.
//
// The result view implements ResultViewLink (its Qt widget derives from it); the engine holds it
// without owning it and, without one, skips every "when there is a result view" step and cuts
// with GrabCut (getImageCutAlgorithm is then never 2). Images are shared and immutable
// (FocusImage: premultiplied RGBA, top row first); the view wraps them without copying.
//
// Threads:
//   main thread  every call under "main thread"; the engine's drain makes the hand-overs
//   any thread   stopThread, blurMetrics (the view keeps both in atomics)
//   worker       dealBlurBackgroundImage, and the BlurJob it receives
//
// A blur job hands its picture over with BlurJob::handOverBackground and never waits for the
// main thread: the engine parks it and the main thread's drain calls setBgCGImage and refresh
// only while the job's request is still the newest. Nothing blocks on the view.

#include <cstdint>

#include "FocusImage.h"
#include "FocusRect.h"

// What a blur job may ask of the engine, on the worker, while the job runs.
class BlurJob {
 public:
  // The cut-out to keep out of the blur: the newest one the worker made, or the photo itself
  // between an import and the first cut. Null without a photo.
  virtual SharedFocusImage cutOut() const = 0;
  // The preview's radius map: the level map scaled to width × height, levels as values. Left as
  // given (the caller zeroes it) while there is no level map. One byte a pixel, top row first.
  virtual void getSmallBlurRadius(int width, int height, int metrics, std::uint8_t* map) = 0;
  // The full radius map at the photo's size: level × metrics (level 5: ⌊6 × metrics⌋), at most
  // 255. Left as given while there is no level map.
  virtual void getBlurRadius(int metrics, std::uint8_t* map) = 0;
  // True once the job's request is no longer the newest or a stop was raised; the job then ends
  // without handing anything over. The view's own stop flag (stopThread) counts as well.
  virtual bool isStopped() const = 0;
  // Parks a finished background (premultiplied RGBA at the photo's size) for the main thread.
  virtual void handOverBackground(SharedFocusImage background) = 0;

 protected:
  ~BlurJob() = default;
};

class ResultViewLink {
 public:
  virtual ~ResultViewLink() = default;

  // ---- main thread ------------------------------------------------------------------------------
  // A new foreground (the cut-out; at an import the photo); null is ignored.
  virtual void setImage(SharedFocusImage cutOut) = 0;
  // The unblurred photo, source of every blur; null is ignored.
  virtual void setBGImage(SharedFocusImage photo) = 0;
  // A blurred background to show in place of the photo; the photo stays. Null is ignored.
  virtual void setBgCGImage(SharedFocusImage background) = 0;
  virtual void setImageSize(int width, int height) = 0;
  virtual void setSmallImageSize(int width, int height) = 0;
  // 2 asks the engine for OneCut scribble cuts; any other value for GrabCut.
  virtual void setImageCutAlgorithm(int algorithm) = 0;
  virtual int getImageCutAlgorithm() const = 0;
  virtual void setBlurMetrics(int metrics) = 0;
  // The photo's rectangle in the view (y up); the scribble view and the result view share frames.
  virtual void changeImageRect(const FocusRect& rectInView) = 0;
  // Marks the view for one redisplay; a second call before it draws does nothing more.
  virtual void refresh() = 0;
  // Shows type (1 to 4) as the selected blur type without running anything.
  virtual void changeBlurTypeUI(int type) = 0;

  // ---- any thread -------------------------------------------------------------------------------
  // The blur jobs' stop flag: raised by every stop and cancel, lowered at each job's start.
  virtual void stopThread(bool stop) = 0;
  virtual int blurMetrics() const = 0;

  // ---- worker -----------------------------------------------------------------------------------
  // The preview blur (true) or the full-size blur (false) of the photo around job.cutOut().
  virtual void dealBlurBackgroundImage(bool preview, BlurJob& job) = 0;
};
