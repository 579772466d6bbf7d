#pragma once
// Results on their way from the worker to the main thread, parked so that neither thread waits.
//
// One slot a kind (cut-out, trimap mask, outlines picture, blurred background), each holding the
// payload with the number of the request that made it; parking keeps whichever of the held and the
// new payload has the newer number. Status texts queue in order and are never dropped. The main
// thread's drain takes everything at once and shows what is still the newest.
//
// Any thread may park; takeAll and empty are for the main thread. One mutex guards every slot.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FocusImage.h"
#include "TrimapMask.h"

template <typename T>
struct Parked {
  T payload;
  std::uint64_t number = 0;
};

class HandOverSlots {
 public:
  struct Taken {
    std::vector<std::string> statuses;
    std::optional<Parked<SharedFocusImage>> cutOut;
    std::optional<Parked<TrimapMask>> trimapMask;
    std::optional<Parked<SharedFocusImage>> outlines;
    std::optional<Parked<SharedFocusImage>> background;
  };

  void parkCutOut(SharedFocusImage image, std::uint64_t number);
  void parkTrimapMask(TrimapMask mask, std::uint64_t number);
  void parkOutlines(SharedFocusImage image, std::uint64_t number);
  void parkBackground(SharedFocusImage image, std::uint64_t number);
  void queueStatus(std::string text);

  Taken takeAll();
  bool empty() const;

 private:
  template <typename T>
  static void park(std::optional<Parked<T>>& slot, T payload, std::uint64_t number) {
    if (!slot || slot->number <= number) slot = Parked<T>{std::move(payload), number};
  }

  mutable std::mutex m_mutex;
  Taken m_slots;
};
