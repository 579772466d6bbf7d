#pragma once
// The document's side of a photo import: the layers of the photo before go, from the top down to
// the bottom one, which is hidden, and the new photo's image layer and its level and scribble
// paint layers (alpha 200) come on top. Every step is a logged change of the document. The caller
// brackets them in one document change (Doc_BeginChange): when a step fails (the library refuses
// a layer, memory runs out) it cancels the change, and when the file cannot store them the end of
// the change takes them back; either way the layers, the active layer and the history are as they
// were, and nothing of the import is in the file.
//
// Main thread, on the thread that owns the document's GL context, and only while no job of the
// worker reads the layers.

#include <cstdint>
#include <vector>

#include "docapi.h"

class PhotoLayers {
 public:
  struct Ids {
    int image = -1, level = -1, scribble = -1;
  };

  explicit PhotoLayers(CANVAS_HANDLE document) : m_doc(document) {}

  // rgba: premultiplied, bottom row first, width × height; (left, top): the image layer's offset.
  // False at the first step that failed; the caller then cancels its change.
  bool replace(const std::uint8_t* rgba, int width, int height, int left, int top, Ids& ids);

 private:
  // The ids of the layers, bottom first.
  std::vector<int> layers() const;
  bool exists(int id) const;
  // Adds a layer by add(): true with its id when one came and add() did not fail.
  template <typename Add>
  bool addLayer(Add&& add, int& id);

  CANVAS_HANDLE m_doc;
};
