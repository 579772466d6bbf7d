#pragma once
// Runs one public operation of the matting object: an OpenCV or standard error escaping it is
// reported with the operation's own message (when it has one) and turned into -1, so that an
// error never ends the worker thread.

#include <cstdio>
#include <exception>

#include <opencv2/core.hpp>

template <typename Operation>
int guarded(const char* message, Operation&& operation) {
  try {
    return operation();
  } catch (const cv::Exception&) {
  } catch (const std::exception&) {
  }
  if (message) std::printf("%s\n", message);
  return -1;
}
