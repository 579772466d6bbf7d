#pragma once
// Fitted pictures (FittedPicture.h) decoded for an owner that must not wait for them: the window's
// thread, which draws while the decoder helper works, however slow or stalled it is. The owner asks
// for a picture and takes it once it has come; it waits only when it asks to. A picture of the
// program's own resources folder waits on no helper: it is decoded as it is asked for. Any other is
// decoded on the loader's thread of its own.
//
// Loaders that ask for the same unchanged file, fitted alike, while another still wants it share
// one decode: a document's background and the layer panel's thumbnail of it ask in the same turn
// of the window's loop, and the picture is decoded once.
//
// The owner's thread alone calls a loader. Its thread is joined when it goes, once the decode it
// runs has ended: a stalled helper's ends at the helper's wall limit.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "FittedPicture.h"

namespace imageio {

class PictureLoader {
 public:
  PictureLoader() = default;
  ~PictureLoader();
  PictureLoader(const PictureLoader&) = delete;
  PictureLoader& operator=(const PictureLoader&) = delete;

  // Asks for the picture in the file at path, fitted to longest, in place of any asked for before,
  // which is no longer taken.
  void request(const std::string& path, int longest);
  // Asks for none.
  void cancel();
  // A picture was asked for and has not been taken.
  bool pending() const { return m_asked != nullptr; }
  // Once the picture asked for has come: true, with it in picture, or null when it could not be
  // decoded; none is pending then. False while it is decoded, and when none was asked for.
  bool take(std::shared_ptr<const FittedPicture>& picture);
  // take, waiting for the decode; false only when none was asked for.
  bool wait(std::shared_ptr<const FittedPicture>& picture);

 private:
  class Decode;

  bool startThread();
  void work();

  std::shared_ptr<Decode> m_asked;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::shared_ptr<Decode> m_next;  // for the thread, under the mutex
  bool m_stopping = false;
  std::thread m_thread;
};

}  // namespace imageio
