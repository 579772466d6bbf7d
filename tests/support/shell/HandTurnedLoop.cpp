/*
 * Turns the view's frame loop by hand. Construction stops the view's frame timer and gives the
 * scene director a clock that reads m_now. Each turn() steps that clock 1/30 s, ticks the view
 * once and, when the tick asked for a frame, waits until the view's frame count passes its count
 * from before. settle() and framesIn() repeat turn(), and the destructor clears the clock and
 * starts the timer again.
 */
#include "HandTurnedLoop.h"

#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTest>

#include "CIEAGLView.h"
#include "Director.h"

namespace test {

HandTurnedLoop::HandTurnedLoop(CIEAGLView* view) : m_view(view) {
  m_view->frameTimer().stop();
  // The lambda holds this, so the destructor must clear the clock before the object goes.
  scene::Director::shared().setClock([this] { return m_now; });
}

HandTurnedLoop::~HandTurnedLoop() {
  scene::Director::shared().setClock(nullptr);
  m_view->frameTimer().start();
}

int HandTurnedLoop::turn() {
  // Stepped before the tick, so the first turn shows the scene at 1/30 s (about 0.033).
  m_now += 1.0 / 30;
  const quint64 requests = m_view->frameRequests(), frames = m_view->frameCount();
  m_view->tick();
  // No new frame request means the tick drew nothing of its own: 0, without waiting.
  if (m_view->frameRequests() == requests) return 0;
  // The paint asked for comes from a posted update request; only a hang takes longer.
  if (!QTest::qWaitFor([&] { return m_view->frameCount() > frames; }, test::kHangMs)) return 0;
  return 1;
}

bool HandTurnedLoop::settle(int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < limitMs) {
    if (turn() == 0) return true;
    // The short wait lets events posted meanwhile run before the next turn.
    QTest::qWait(2);
  }
  return false;
}

int HandTurnedLoop::framesIn(int turns) {
  int frames = 0;
  for (int i = 0; i < turns; ++i) frames += turn();
  return frames;
}

QImage HandTurnedLoop::shownFrame() const {
  const qreal ratio = m_view->devicePixelRatioF();
  const int w = int(m_view->width() * ratio), h = int(m_view->height() * ratio);
  QImage image(w, h, QImage::Format_RGBA8888);
  m_view->makeCurrent();
  QOpenGLFunctions* gl = m_view->context()->functions();
  gl->glBindFramebuffer(GL_FRAMEBUFFER, m_view->defaultFramebufferObject());
  // With 4-byte RGBA pixels each row is w*4 bytes, so 4-byte packing leaves no padding and the
  // rows match QImage's.
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl->glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  m_view->doneCurrent();
  // GL hands rows back bottom first, so the image is flipped upright.
  return image.mirrored().convertToFormat(QImage::Format_RGB32);
}

QImage HandTurnedLoop::freshFrame() const { return m_view->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }

}  // namespace test
