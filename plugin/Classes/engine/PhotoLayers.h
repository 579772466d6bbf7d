#pragma once
// The document's side of a photo import: the layers of the photo before go, from the top down to
// the bottom one, which is hidden, and the new photo's image layer and its level and scribble
// paint layers (alpha 200) come on top. Every step is a logged change of the document; when one
// fails (the library refuses a layer, memory runs out) the steps made are undone one by one and
// their events dropped, so that the layers, the active layer and the history are as they were.
// A redo tail that the user left before the import is the one thing not kept: the first logged
// step drops it.
//
// Main thread, on the thread that owns the document's GL context, and only while no job of the
// worker reads the layers.

#include <cstdint>
#include <vector>

#include "docapi.h"

class PhotoLayers {
 public:
  enum class Result {
    Replaced,
    // Nothing of the document changed (its redo tail aside).
    Refused,
    // A step failed and the document could not be brought back: its layers are no longer the
    // ones of the photo before.
    Broken,
  };
  struct Ids {
    int image = -1, level = -1, scribble = -1;
  };

  explicit PhotoLayers(CANVAS_HANDLE document) : m_doc(document) {}

  // rgba: premultiplied, bottom row first, width × height; (left, top): the image layer's offset.
  Result replace(const std::uint8_t* rgba, int width, int height, int left, int top, Ids& ids);

 private:
  struct Layer {
    int id = -1;
    int visible = 0;
    bool operator==(const Layer&) const = default;
  };
  // One logged step, newest last; layer: the one the step made, deleted, hid or activated.
  enum class Kind { Activate, Delete, Hide, Add };
  struct Step {
    Kind kind;
    int layer;
  };

  std::vector<Layer> layers() const;
  bool exists(int id) const;
  // Keeps a step that took effect, also when its call reported a failure; true when it went
  // through.
  bool record(Kind kind, int layer, int result, bool tookEffect);
  // Adds a layer by add(): true with its id when one came.
  template <typename Add>
  bool addLayer(Add&& add, int& id);
  bool rollBack();
  bool undoStep(const Step& step);

  CANVAS_HANDLE m_doc;
  std::vector<Layer> m_before;
  int m_activeBefore = -1;
  std::vector<Step> m_steps;
};
