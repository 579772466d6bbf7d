#pragma once
// The result view's blur side: its GPU context, the blur pass with the filter and sources it keeps
// between jobs, and the two blur jobs, which blur the unblurred photo around the engine's newest
// cut-out with the radius the painted blur levels give.
//
// The view owns one ResultBlur. Making it starts a warm-up thread that makes the context and runs
// one tiny pass, so that the shader compile and the driver's first draw are paid before the first
// preview; the first job, releaseGPUImageData and the destructor join it.
//
// Threads:
//   main thread  setPhoto, setImageSize, setBlurMetrics, the destructor
//   any thread   stopThread, stopRaised, blurMetrics, photo
//   worker       dealBlurBackgroundImage, smooth; releaseGPUImageData while no job runs
// A job reads the photo and the sizes once at its start, under a mutex, so the main thread may
// replace them at any time. It never waits for the main thread: a finished picture goes to
// BlurJob::handOverBackground, which parks it for the main thread's drain.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "FocusImage.h"
#include "ResultViewLink.h"

namespace fx {
class VariableBlurPass;
}

class ResultBlur {
 public:
  ResultBlur();
  ~ResultBlur();
  ResultBlur(const ResultBlur&) = delete;
  ResultBlur& operator=(const ResultBlur&) = delete;

  // The unblurred photo, source of every blur; null is ignored.
  void setPhoto(SharedFocusImage photo);
  SharedFocusImage photo() const;
  // The photo's working size: the size of every blurred background.
  void setImageSize(int width, int height);
  // The radius a blur level stands for, and the divisor of the preview's sides.
  void setBlurMetrics(int metrics) { m_nBlurMetrics = metrics; }
  int blurMetrics() const { return m_nBlurMetrics; }

  void stopThread(bool stop) { m_bTreadStopFlagBlur = stop; }
  bool stopRaised() const { return m_bTreadStopFlagBlur; }

  // The preview (true: at the working size divided by the metrics, shown enlarged) or the
  // full-size blur. Hands the picture over only when nothing stopped the job.
  void dealBlurBackgroundImage(bool preview, BlurJob& job);
  // One pass over background, radius map (a byte a pixel) and cut-out, all width × height. Null
  // when stopped, when the GPU layer fails, or when an input is missing or of another size.
  SharedFocusImage smooth(const FocusImage& background, const std::uint8_t* radius, const FocusImage& cutOut,
                          int width, int height);
  // Releases the pass's filter and sources.
  void releaseGPUImageData();

  // Tests: the pass's hooks before each radius row's and each band's stop check.
  void setPassHooks(std::function<void(int row)> rowHook, std::function<void(int band)> bandHook);

 private:
  // Joins the warm-up thread once; afterwards m_pass is there.
  fx::VariableBlurPass& pass();
  bool stopped(const BlurJob& job) const { return m_bTreadStopFlagBlur || job.isStopped(); }

  mutable std::mutex m_stateMutex;  // the photo and the size
  SharedFocusImage m_showBgImage;
  int m_width = 0, m_height = 0;
  std::atomic<int> m_nBlurMetrics{0};
  std::atomic<bool> m_bTreadStopFlagBlur{false};

  std::mutex m_warmUpMutex;
  std::thread m_warmUp;
  std::unique_ptr<fx::VariableBlurPass> m_pass;
};
