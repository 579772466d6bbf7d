/*
 * Turns the host's touch arrays into Touch objects that live in an id-keyed map from began to
 * ended or cancelled. Each batch goes to the director's touch dispatcher as one Set. Positions are
 * kept both in view points and converted to GL space by the director. The frame size is stored and
 * also passed to the current render context.
 */
#include "GLView.h"

#include <algorithm>

#include "Director.h"
#include "RenderContext.h"
#include "Set.h"
#include "TouchDispatcher.h"

namespace scene {

void GLView::setFrameSize(float width, float height) {
  m_frame = {width, height};
  // Keeps the context's existing pixel ratio and changes only its size.
  if (RenderContext* context = RenderContext::current()) {
    context->setWindowSize(width, height, context->pixelRatio());
  }
}

void GLView::handleTouchesBegan(std::span<const int> ids, std::span<const float> xs, std::span<const float> ys) {
  handle(Kind::Began, ids, xs, ys);
}
void GLView::handleTouchesMoved(std::span<const int> ids, std::span<const float> xs, std::span<const float> ys) {
  handle(Kind::Moved, ids, xs, ys);
}
void GLView::handleTouchesEnded(std::span<const int> ids, std::span<const float> xs, std::span<const float> ys) {
  handle(Kind::Ended, ids, xs, ys);
}
void GLView::handleTouchesCancelled(std::span<const int> ids, std::span<const float> xs,
                                    std::span<const float> ys) {
  handle(Kind::Cancelled, ids, xs, ys);
}

void GLView::handle(Kind kind, std::span<const int> ids, std::span<const float> xs, std::span<const float> ys) {
  // Extra entries in a longer span are ignored. For example, 3 ids with 2 xs handles 2 touches.
  const std::size_t n = std::min({ids.size(), xs.size(), ys.size()});
  RefPtr<Set> touches = RefPtr<Set>::adopt(new Set);
  for (std::size_t i = 0; i < n; ++i) {
    const Point view{xs[i], ys[i]};
    const Point location = Director::shared().convertToGL(view);
    auto it = m_touches.find(ids[i]);
    if (kind == Kind::Began) {
      // A second began for an id that is already down is skipped.
      if (it != m_touches.end()) continue;
      RefPtr<Touch> touch = RefPtr<Touch>::adopt(new Touch(ids[i], view, location));
      m_touches.emplace(ids[i], touch);
      touches->add(touch.get());
      continue;
    }
    if (it == m_touches.end()) continue;
    it->second->moveTo(view, location);
    touches->add(it->second.get());
    // Ended and cancelled touches leave the map only after being added to this batch's set.
    if (kind != Kind::Moved) m_touches.erase(it);
  }
  // Indexed by Kind, so the order must follow the enum Began, Moved, Ended, Cancelled.
  static constexpr TouchDispatcher::Phase kPhases[] = {TouchDispatcher::Phase::Began, TouchDispatcher::Phase::Moved,
                                                       TouchDispatcher::Phase::Ended,
                                                       TouchDispatcher::Phase::Cancelled};
  // Dispatched even when every touch was skipped and the set is empty.
  Director::shared().touchDispatcher().dispatch(kPhases[int(kind)], touches.get());
}

}  // namespace scene
