/*
 * The widget holds the spinner's place and leaves the drawing to a SpinnerFace window, made on the
 * first place() that finds a window handle. A QBasicTimer advances the step every 80 ms and hands
 * it to the face. Moves and resizes of the widget or any ancestor queue one place() call, which
 * lays the face over the place again and grabs a fresh backdrop. Hiding the widget hides the face.
 */
#include "StatusSpinner.h"

#include <QEvent>
#include <QTimerEvent>
#include <QWindow>

#include "SpinnerFace.h"

namespace {
constexpr int kFrameMs = 80;
}  // namespace

StatusSpinner::StatusSpinner(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Each ancestor present at construction is watched, so a move or resize anywhere up the chain
  // lays the face again.
  for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget())
    ancestor->installEventFilter(this);
}

StatusSpinner::~StatusSpinner() { delete m_face; }

void StatusSpinner::startAnimation() {
  if (!m_timer.isActive()) m_timer.start(kFrameMs, this);
}

void StatusSpinner::stopAnimation() { m_timer.stop(); }

int StatusSpinner::framesDrawn() const { return m_face ? m_face->framesDrawn() : 0; }

void StatusSpinner::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_timer.timerId()) return QWidget::timerEvent(event);
  // The step wraps after the last spoke: 11 becomes 0.
  m_step = (m_step + 1) % SpinnerFace::kSpokes;
  if (m_face) m_face->setStep(m_step);
}

bool StatusSpinner::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) placeLater();
  return QWidget::eventFilter(watched, event);
}

void StatusSpinner::moveEvent(QMoveEvent*) { placeLater(); }
void StatusSpinner::resizeEvent(QResizeEvent*) { placeLater(); }

void StatusSpinner::showEvent(QShowEvent*) { place(); }

void StatusSpinner::hideEvent(QHideEvent*) {
  if (m_face) m_face->hide();
}

void StatusSpinner::placeLater() {
  // A burst of moves and resizes gives one queued place(). While hidden nothing is queued;
  // showEvent places the face directly.
  if (m_placePending || !isVisible()) return;
  m_placePending = true;
  QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
}

void StatusSpinner::place() {
  m_placePending = false;
  QWindow* host = window()->windowHandle();
  if (!isVisible() || !host) return;
  if (!m_face) {
    m_face = new SpinnerFace(host);
    m_face->setStep(m_step);
  }
  // The face is a child of the top-level window, so its origin is this widget's origin mapped into
  // that window.
  m_face->setGeometry(QRect(mapTo(window(), QPoint()), size()));
  // This widget paints nothing: the parent's rendering of the place is what the face covers.
  if (parentWidget()) m_face->setBackdrop(parentWidget()->grab(geometry()));
  m_face->show();
}
