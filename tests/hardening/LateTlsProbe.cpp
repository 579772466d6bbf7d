// A program for the leak checks of the AddressSanitizer build: a thread whose block of a late
// loaded library's thread-locals starts at a page offset of 16 is alive while leaks are checked.
// The sanitizer's hook on __tls_get_addr takes such a block for one with a header in front and
// reads a range out of the allocator's own chunk header, and its tracer then crashes scanning it
// (in the Qt suites about once in 800 programs: the GL driver loads LLVM late, and the main
// thread's 24-byte block of LLVM's thread-locals lands at that offset now and then). Without
// the hook (make test-asan's intercept_tls_get_addr=0) the block is an ordinary heap allocation,
// reached through the thread's table of blocks: what it holds stays reachable.
// The tests run it and read LeakSanitizer's report.
//   late_tls_probe MODULE [ours]

#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

struct LateTlsSlot {
  void* held;
  char padding[40];
};
using SlotFunction = LateTlsSlot* (*)();

// The offset the sanitizer takes for a block with a header in front.
constexpr uintptr_t kHeaderedOffset = 16;
// Each new thread's block is a fresh allocation: well within this many one lands at the offset.
constexpr int kMaxThreads = 4096;

class Probe {
 public:
  explicit Probe(SlotFunction slot) : m_slot(slot) {}

  // Starts threads until one's block starts at the offset; that one stays, holding an allocation
  // only its block points to. False when none did.
  bool startHeldThread() {
    for (int i = 0; i < kMaxThreads; ++i) {
      m_state = State::Starting;
      m_thread = std::thread([this] { run(); });
      std::unique_lock<std::mutex> lock(m_mutex);
      m_changed.wait(lock, [this] { return m_state != State::Starting; });
      if (m_state == State::Holding) {
        std::printf("block at offset %ju after %d threads\n",
                    static_cast<uintmax_t>(kHeaderedOffset), i + 1);
        return true;
      }
      lock.unlock();
      m_thread.join();
    }
    return false;
  }

  void release() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_state = State::Released;
    }
    m_changed.notify_all();
    m_thread.join();
  }

 private:
  enum class State { Starting, Passed, Holding, Released };

  void run() {
    LateTlsSlot* slot = m_slot();
    const bool atOffset = (reinterpret_cast<uintptr_t>(slot) & 0xfff) == kHeaderedOffset;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!atOffset) {
      m_state = State::Passed;
      m_changed.notify_all();
      return;
    }
    slot->held = new int[7]{};
    m_state = State::Holding;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_state == State::Released; });
    delete[] static_cast<int*>(slot->held);
    slot->held = nullptr;
  }

  SlotFunction m_slot;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  State m_state = State::Starting;
};

// Its frame, the only place the pointer was, is gone when the check runs.
[[gnu::noinline]] void loseOne() {
  int* volatile lost = new int[13]{};
  (void)lost;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // A leak report ends the program without flushing.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const bool ours = argc > 2 && std::strcmp(argv[2], "ours") == 0;
  void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::printf("cannot load %s: %s\n", argv[1], dlerror());
    return 2;
  }
  auto slot = reinterpret_cast<SlotFunction>(dlsym(module, "late_tls_slot"));
  if (!slot) return 2;

  Probe probe(slot);
  if (!probe.startHeldThread()) {
    std::printf("no thread's block started at the offset\n");
    return 1;
  }
  if (ours) loseOne();
  const int leaked = __lsan_do_recoverable_leak_check();
  std::printf("checked: %s\n", leaked ? "leaks" : "none");
  probe.release();
  return leaked ? 1 : 0;
}
