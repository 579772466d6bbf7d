#pragma once
// The base of the controls: enabled, selected and highlighted states, a table of targets per
// event, and the hit test. A control is a targeted touch delegate that swallows what it claims,
// at its own touch priority. It is tinted as a whole: subclasses hand colour and opacity on to
// their pictures.

#include <functional>
#include <vector>

#include "Layer.h"
#include "Tinted.h"

namespace scene {

class Touch;

class Control : public Layer, public Tinted {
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

  bool init() override;

  virtual void setEnabled(bool enabled);
  bool isEnabled() const { return m_enabled; }
  virtual void setSelected(bool selected);
  bool isSelected() const { return m_selected; }
  virtual void setHighlighted(bool highlighted);
  bool isHighlighted() const { return m_highlighted; }

  // Calls target->action(sender, event) for each event of the mask. The target is not retained:
  // its owner removes it (or the control) before it goes.
  template <class T>
  void addTarget(T* target, void (T::*action)(Ref*, unsigned), unsigned events) {
    m_targets.push_back({target, [target, action](Ref* sender, unsigned e) { (target->*action)(sender, e); }, events});
  }
  template <class T>
  void addTarget(T* target, void (T::*action)(Ref*), unsigned events) {
    m_targets.push_back({target, [target, action](Ref* sender, unsigned) { (target->*action)(sender); }, events});
  }
  void removeTarget(const void* target, unsigned events);
  // Each event of the mask, lowest first, to its targets in the order they were added.
  void sendActionsForControlEvents(unsigned events);

  // The touch in the parent's space lies in the bounding box, edges included.
  virtual bool isTouchInside(const Touch* touch) const;
  // The touch in this control's node space.
  Point touchLocation(const Touch* touch) const;
  // This control and every ancestor are visible.
  bool hasVisibleParents() const;

 protected:
  Control() = default;
  void registerWithTouchDispatcher() override;
  // Lays the pictures out after a change of state or value.
  virtual void needsLayout() {}

 private:
  struct Target {
    const void* target;
    std::function<void(Ref*, unsigned)> call;
    unsigned events;
  };

  bool m_enabled = true, m_selected = false, m_highlighted = false;
  std::vector<Target> m_targets;
};

}  // namespace scene
