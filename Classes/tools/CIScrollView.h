#pragma once
// A scroll view with a vertical scroll bar along its right edge: a track and a thumb whose length
// shows how much of the content is in view. The rightmost 16 points belong to the bar: a touch
// there scrolls so that the thumb comes under it; a touch elsewhere scrolls the content. The bar
// is built when first enabled with content taller than the view, and its length is fixed at each
// enabling. After a content drag the thumb follows the deceleration for 180 updates, one per
// frame at most.

#include "ScrollView.h"
#include "Scale9Sprite.h"

namespace tools {

class CIScrollView : public scene::ScrollView {
 public:
  static constexpr int kThumbTag = 123456;
  static constexpr int kTrackTag = 654321;
  static constexpr float kBarWidth = 16;

  static CIScrollView* create();
  static CIScrollView* create(scene::Size viewSize, scene::Node* container);

  void setScrollBarEnabled(bool enabled);
  void updateScrollBar(bool animated);
  void dragScrollBar(scene::Point location);

  void addChild(scene::Node* child, int zOrder = 0, int tag = kInvalidTag) override;
  bool touchBegan(scene::Touch* touch) override;
  void touchMoved(scene::Touch* touch) override;
  void touchEnded(scene::Touch* touch) override;
  void touchCancelled(scene::Touch* touch) override;

  scene::Scale9Sprite* thumb() const { return m_thumb; }
  scene::Scale9Sprite* track() const { return m_track; }

 protected:
  CIScrollView() = default;

 private:
  void followContent(float dt);

  scene::Scale9Sprite* m_thumb = nullptr;
  scene::Scale9Sprite* m_track = nullptr;
  bool m_contentTouch = false, m_barTouch = false;
  float m_thumbLength = 0;
};

}  // namespace tools
