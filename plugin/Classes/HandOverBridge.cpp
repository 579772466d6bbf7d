/*
 * Carries the worker's two notifications to the engine and wakes the main thread. The constructor
 * registers one observer per name on the centre. Each observer unpacks the QVariantMap that the
 * static payload builders made, drops it unless its "source" matches this bridge's engine, parks
 * it in the engine under its request number and calls wake. The wake queues drainHandOvers, which
 * hands over to the engine's own drain. The destructor removes the observers, so no later post
 * reaches a destroyed bridge.
 */
#include "HandOverBridge.h"

#include <QMetaObject>
#include <QVariantMap>

#include <utility>

#include "ScribbleEngine.h"
#include "WindowNotificationCenter.h"

namespace {

// The engine's address, as an integer, tags each payload so an observer can tell its own engine's
// posts from another view's; it is only compared, never dereferenced.
quintptr sourceOf(const ScribbleEngine& engine) { return reinterpret_cast<quintptr>(&engine); }

}  // namespace

HandOverBridge::HandOverBridge(ScribbleEngine& engine, WindowNotificationCenter& centre, QObject* parent)
    : QObject(parent), m_engine(engine), m_centre(centre) {
  // The lambdas capture this; the destructor's removeObservers keeps them from running after the
  // bridge is gone.
  m_centre.addObserver(this, "displayMattImage", [this](const QVariant& o) { displayMattImage(o); });
  m_centre.addObserver(this, "refreshTrimapMask", [this](const QVariant& o) { refreshTrimapMask(o); });
}

HandOverBridge::~HandOverBridge() { m_centre.removeObservers(this); }

QVariant HandOverBridge::cutOutPayload(const ScribbleEngine& engine, SharedFocusImage cutOut, std::uint64_t number) {
  QVariantMap map;
  map.insert("image", QVariant::fromValue(std::move(cutOut)));
  map.insert("number", qulonglong(number));
  map.insert("source", sourceOf(engine));
  return map;
}

QVariant HandOverBridge::trimapMaskPayload(const ScribbleEngine& engine, TrimapMask mask, std::uint64_t number) {
  QVariantMap map;
  map.insert("data", QVariant::fromValue(std::move(mask.bytes)));
  map.insert("width", mask.width);
  map.insert("height", mask.height);
  map.insert("number", qulonglong(number));
  map.insert("source", sourceOf(engine));
  return map;
}

// The string-named slot on purpose: it is the form whose queued call ThreadSanitizer's
// suppression covers without hiding a drain that skips the slots' mutex.
void HandOverBridge::wake() { QMetaObject::invokeMethod(this, "drainHandOvers", Qt::QueuedConnection); }

void HandOverBridge::drainHandOvers() { m_engine.drainHandOvers(); }

// ---- observers (the posting thread: the worker) -------------------------------------------------

void HandOverBridge::displayMattImage(const QVariant& payload) {
  const QVariantMap map = payload.toMap();
  if (map.value("source").value<quintptr>() != sourceOf(m_engine)) return;
  auto image = map.value("image").value<SharedFocusImage>();
  // An "image" entry of another type, or a missing one, converts to a null pointer; it is dropped
  // without parking or waking.
  if (!image) return;
  m_engine.parkCutOut(std::move(image), map.value("number").toULongLong());
  wake();
}

void HandOverBridge::refreshTrimapMask(const QVariant& payload) {
  const QVariantMap map = payload.toMap();
  if (map.value("source").value<quintptr>() != sourceOf(m_engine)) return;
  TrimapMask mask;
  // The keys and types read here must match trimapMaskPayload. A missing entry gives a null
  // pointer or a size of 0, which the check below rejects before anything is parked.
  mask.bytes = map.value("data").value<std::shared_ptr<const std::uint8_t>>();
  mask.width = map.value("width").toInt();
  mask.height = map.value("height").toInt();
  if (!mask || mask.width <= 0 || mask.height <= 0) return;
  m_engine.parkTrimapMask(std::move(mask), map.value("number").toULongLong());
  wake();
}
