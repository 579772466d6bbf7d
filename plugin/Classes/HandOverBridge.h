#pragma once
// The main-thread half of the focus worker's hand-overs, on Qt Core alone.
//
// The matting callbacks run on the worker and post "displayMattImage" (the cut-out) and
// "refreshTrimapMask" (the trimap mask picture) through the window's notification centre, each
// with its request's number. The bridge observes both: its observers, on the posting thread, only
// park the payload in the engine's slot for its kind (the newer number wins) and wake the main
// thread with a queued call of drainHandOvers that carries no data. The drain, on the bridge's
// thread, empties the slots and shows or keeps what is still the newest. Neither thread waits.
//
// Payloads come from the engine the bridge serves; another engine's in the same process (two
// views) are ignored. Wake-ups still queued when the bridge goes are dropped with it.

#include <QObject>
#include <QVariant>

#include <cstdint>
#include <memory>

#include "FocusImage.h"
#include "TrimapMask.h"

class ScribbleEngine;
class WindowNotificationCenter;

class HandOverBridge : public QObject {
  Q_OBJECT

 public:
  // Observes both names on `centre` until destroyed. The engine outlives the bridge.
  HandOverBridge(ScribbleEngine& engine, WindowNotificationCenter& centre, QObject* parent = nullptr);
  ~HandOverBridge() override;

  // The notifications' payloads, as the posting side builds them.
  static QVariant cutOutPayload(const ScribbleEngine& engine, SharedFocusImage cutOut, std::uint64_t number);
  // {"data", "width", "height"} with the number; the bytes stay shared with their deleter.
  static QVariant trimapMaskPayload(const ScribbleEngine& engine, TrimapMask mask, std::uint64_t number);

  // Asks for one drain on the bridge's thread; any thread, never blocks.
  void wake();

 public slots:
  // Main thread: the engine's drain.
  void drainHandOvers();

 private:
  void displayMattImage(const QVariant& payload);
  void refreshTrimapMask(const QVariant& payload);

  ScribbleEngine& m_engine;
  WindowNotificationCenter& m_centre;
};

Q_DECLARE_METATYPE(SharedFocusImage)
Q_DECLARE_METATYPE(std::shared_ptr<const std::uint8_t>)
