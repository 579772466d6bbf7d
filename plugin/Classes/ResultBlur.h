#pragma once
// The result view's blur side: its GPU context, the blur pass with the filter and sources it keeps
// between jobs, and the two blur jobs, which blur the unblurred photo around the engine's newest
// cut-out with the radius the painted blur levels give.
//
// The view owns one ResultBlur. Making it starts a warm-up thread that makes the context and runs
// one tiny pass, so that the shader compile and the driver's first draw are paid before the first
// preview; the first job, releaseGPUImageData and the destructor join it.
//
// Threads: dealBlurBackgroundImage and smooth on the worker; releaseGPUImageData and the
// destructor while no job runs (the engine joins its worker first). The stop flag is the view's,
// raised from any thread. A job never waits for the main thread: a finished picture goes to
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
  // What a job blurs, read by the caller from its view when the job starts.
  struct Source {
    SharedFocusImage photo;  // the unblurred photo
    int width = 0, height = 0;  // the photo's working size: the size of every blurred background
    int metrics = 0;  // the radius a blur level stands for; the divisor of the preview's sides
  };

  // stop: the view's stop flag, polled between the steps of a job and inside the pass; it must
  // outlive this object.
  explicit ResultBlur(const std::atomic<bool>& stop);
  ~ResultBlur();
  ResultBlur(const ResultBlur&) = delete;
  ResultBlur& operator=(const ResultBlur&) = delete;

  // The preview (true: at the working size divided by the metrics, shown enlarged) or the
  // full-size blur of source.photo around job.cutOut(). Hands the picture over only when nothing
  // stopped the job.
  void dealBlurBackgroundImage(bool preview, const Source& source, BlurJob& job);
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
  bool stopped(const BlurJob& job) const { return m_stop || job.isStopped(); }

  const std::atomic<bool>& m_stop;
  std::mutex m_warmUpMutex;
  std::thread m_warmUp;
  std::unique_ptr<fx::VariableBlurPass> m_pass;
};
