// Linked into every test, benchmark and fuzz program of the ThreadSanitizer build: OpenCV runs
// its loops on the calling thread. Its thread pool (TBB) hands work over in ways ThreadSanitizer
// cannot see, and suppressing those reports would hide any race of ours with an OpenCV frame.
// The environment variable alone does not stop the pool; this call does.

#include <opencv2/core/utility.hpp>

namespace {

const bool g_serial = [] {
  cv::setNumThreads(1);
  return true;
}();

}  // namespace
