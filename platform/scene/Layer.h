#pragma once
// A window-sized node that can take touches. Touch handling registers with the dispatcher when
// the layer enters the stage (at once when it is running) and unregisters when it leaves.

#include "Node.h"
#include "TouchDelegate.h"

namespace scene {

class Layer : public Node, public TouchDelegate {
 public:
  enum class TouchMode { AllAtOnce, OneByOne };

  static Layer* create();
  // Content size := the window size.
  bool init() override;

  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return m_touchEnabled; }
  void setTouchMode(TouchMode mode);
  TouchMode touchMode() const { return m_touchMode; }
  // Re-registers when touch handling is on.
  void setTouchPriority(int priority);
  int touchPriority() const { return m_touchPriority; }

  void onEnter() override;
  void onExit() override;

 protected:
  Layer() = default;
  // Standard at the layer's priority, or targeted and swallowing in one-by-one mode.
  virtual void registerWithTouchDispatcher();

 private:
  void reregister();

  bool m_touchEnabled = false;
  TouchMode m_touchMode = TouchMode::AllAtOnce;
  int m_touchPriority = 0;
};

}  // namespace scene
