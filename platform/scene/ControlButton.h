#pragma once
// A push button: a nine-slice background per state, targeted and swallowing touches. It claims a
// touch inside (0, 0, width, height) of its node space, edges included, while enabled and visible
// with all its ancestors. Events: touch down on began; drag inside while moved inside; touch up
// inside or outside on ended. A selected button shows its selected background, else its
// highlighted one, else the normal one; highlighted and disabled fall back to normal. Size: the
// preferred size, else the normal background's. Anchor (0.5, 0.5).

#include <functional>
#include <map>
#include <vector>

#include "Layer.h"
#include "RefPtr.h"
#include "Scale9Sprite.h"

namespace scene {

class ControlButton : public Layer {
 public:
  enum State : unsigned { kStateNormal = 1, kStateHighlighted = 2, kStateDisabled = 4, kStateSelected = 8 };
  enum Event : unsigned {
    kEventTouchDown = 1,
    kEventDragInside = 2,
    kEventDragOutside = 4,
    kEventDragEnter = 8,
    kEventDragExit = 16,
    kEventTouchUpInside = 32,
    kEventTouchUpOutside = 64,
    kEventTouchCancel = 128,
    kEventValueChanged = 256,
  };

  static ControlButton* create(Scale9Sprite* normalBackground = nullptr);
  bool init() override;

  void setBackgroundSpriteForState(Scale9Sprite* sprite, State state);
  Scale9Sprite* backgroundSpriteForState(State state) const;
  // Zero size: follow the normal background's size.
  void setPreferredSize(Size size);
  Size preferredSize() const { return m_preferred; }

  void setEnabled(bool enabled);
  bool isEnabled() const { return m_enabled; }
  void setSelected(bool selected);
  bool isSelected() const { return m_selected; }
  void setHighlighted(bool highlighted);
  bool isHighlighted() const { return m_highlighted; }

  // Calls target->action(this, event) for each event in the mask. The target is not retained.
  template <class T>
  void addTarget(T* target, void (T::*action)(Ref*, unsigned), unsigned events) {
    m_targets.push_back({target, [target, action](Ref* sender, unsigned e) { (target->*action)(sender, e); }, events});
  }
  void removeTarget(const void* target, unsigned events);

  bool touchBegan(Touch* touch) override;
  void touchMoved(Touch* touch) override;
  void touchEnded(Touch* touch) override;
  void touchCancelled(Touch* touch) override;

 protected:
  ControlButton();
  void registerWithTouchDispatcher() override;

 private:
  struct Target {
    const void* target;
    std::function<void(Ref*, unsigned)> call;
    unsigned events;
  };

  bool isInside(const Touch* touch) const;
  bool isShownWithAncestors() const;
  void sendEvent(unsigned event);
  void refresh();

  std::map<unsigned, RefPtr<Scale9Sprite>> m_backgrounds;
  Scale9Sprite* m_shown = nullptr;
  Size m_preferred;
  bool m_enabled = true, m_selected = false, m_highlighted = false;
  std::vector<Target> m_targets;
};

}  // namespace scene
