/*
 * Parks worker results and status texts under one mutex so the main thread can collect them later
 * in one step. Each park call hands its payload to the template helper in the header, which keeps
 * the newer of the held and new payloads. takeAll swaps every slot out at once, and empty reports
 * whether anything waits.
 */
#include "HandOverSlots.h"

#include <utility>

void HandOverSlots::parkCutOut(SharedFocusImage image, std::uint64_t number) {
  std::lock_guard lock(m_mutex);
  park(m_slots.cutOut, std::move(image), number);
}

void HandOverSlots::parkTrimapMask(TrimapMask mask, std::uint64_t number) {
  std::lock_guard lock(m_mutex);
  park(m_slots.trimapMask, std::move(mask), number);
}

void HandOverSlots::parkOutlines(SharedFocusImage image, std::uint64_t number) {
  std::lock_guard lock(m_mutex);
  park(m_slots.outlines, std::move(image), number);
}

void HandOverSlots::parkBackground(SharedFocusImage image, std::uint64_t number) {
  std::lock_guard lock(m_mutex);
  park(m_slots.background, std::move(image), number);
}

void HandOverSlots::queueStatus(std::string text) {
  std::lock_guard lock(m_mutex);
  m_slots.statuses.push_back(std::move(text));
}

HandOverSlots::Taken HandOverSlots::takeAll() {
  std::lock_guard lock(m_mutex);
  // The exchange hands the caller every parked result and status, and leaves empty slots for the
  // next parks, all under one lock.
  return std::exchange(m_slots, Taken{});
}

// A status text alone counts as work for the drain, just as a parked payload does.
bool HandOverSlots::empty() const {
  std::lock_guard lock(m_mutex);
  return m_slots.statuses.empty() && !m_slots.cutOut && !m_slots.trimapMask && !m_slots.outlines &&
         !m_slots.background;
}
