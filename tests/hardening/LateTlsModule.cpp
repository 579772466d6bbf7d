// A library loaded after start whose thread-local block the C library allocates with malloc on
// each thread's first use (general-dynamic model). Its one variable sits at the block's start.

struct LateTlsSlot {
  void* held;
  char padding[40];
};

thread_local LateTlsSlot lateTlsSlot;

// The block's address on the calling thread; its first call allocates the block.
extern "C" LateTlsSlot* late_tls_slot() { return &lateTlsSlot; }
