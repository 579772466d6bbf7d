// Under ThreadSanitizer OpenCV's parallel loops run on the calling thread: its thread pool (TBB)
// is not instrumented, so the sanitizer cannot see a loop's workers finish before the caller
// goes on, and reports every buffer a loop body touched as a race.
#include <opencv2/core.hpp>

namespace {

#if defined(__SANITIZE_THREAD__)
const bool serialOpenCv = (cv::setNumThreads(0), true);
#endif

}  // namespace
