#pragma once

namespace scene {

class ScrollView;

// Told of every change of a scroll view's offset.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView*) {}
  virtual void scrollViewDidZoom(ScrollView*) {}
};

}  // namespace scene
