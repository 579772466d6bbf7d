#pragma once
// A progress display over a sprite. Only the bar type is built: with midpoint (0, 0) and change
// rate (1, 0) it shows the sprite's left part, percentage / 100 of its width, at full height,
// filling from the left. The timer holds the sprite; its content size is the sprite's. Anchor
// (0.5, 0.5), as a sprite. Main thread only.

#include "Node.h"
#include "RefPtr.h"
#include "Sprite.h"

namespace scene {

class ProgressTimer : public Node {
 public:
  enum class Type { Bar };

  // Null without a sprite.
  static ProgressTimer* create(Sprite* sprite);
  bool initWithSprite(Sprite* sprite);

  Sprite* sprite() const { return m_sprite.get(); }
  void setType(Type type) { m_type = type; }
  Type type() const { return m_type; }
  // Where the bar starts, in the sprite's unit square.
  void setMidpoint(Point midpoint) { m_midpoint = midpoint; }
  Point midpoint() const { return m_midpoint; }
  // Which axes grow with the percentage: (1, 0) grows in x only, the full height always shown.
  void setBarChangeRate(Point rate) { m_changeRate = rate; }
  Point barChangeRate() const { return m_changeRate; }
  // Clamped to 0–100.
  void setPercentage(float percentage);
  float percentage() const { return m_percentage; }

  // The shown part of the sprite, in its points (origin at the sprite's bottom-left).
  Rect shownRect() const;

  void draw() override;

 protected:
  ProgressTimer();

 private:
  RefPtr<Sprite> m_sprite;
  Type m_type = Type::Bar;
  Point m_midpoint{0.5f, 0.5f};
  Point m_changeRate{1, 1};
  float m_percentage = 0;
};

}  // namespace scene
