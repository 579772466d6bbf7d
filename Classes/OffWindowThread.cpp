#include "OffWindowThread.h"

#include <QEventLoop>

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

void runOffWindowThread(const std::function<void()>& work) {
  QEventLoop loop;
  std::atomic<bool> done = false;
  std::exception_ptr failure;
  std::thread thread;
  try {
    thread = std::thread([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      done = true;
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    work();  // no thread to be had: the work runs here
    return;
  }
  // The loop ends early only when the application quits; the work is waited for all the same.
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  thread.join();
  if (failure) std::rethrow_exception(failure);
}
