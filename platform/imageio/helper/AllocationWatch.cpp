// The allocation functions of the C library, wrapped: every caller in the process, codecs
// included, comes through here (the executable's definitions come first in symbol lookup).
#include "AllocationWatch.h"

#include <sys/socket.h>

#include <atomic>
#include <cstddef>

#include "DecoderChannel.h"

extern "C" {
// glibc's own allocators, reached beneath the wrappers below so that the wrappers do not call
// themselves.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
}

namespace imageio::detail {
namespace {

std::atomic<int> g_socket{-1};
std::atomic<bool> g_told{false};

void* watched(void* memory, std::size_t bytes) {
  // The memory passes through unchanged. Only the first refusal once a socket is set sends a
  // record, since exchange lets a single caller through, and a null for zero bytes is no refusal.
  if (memory || bytes == 0 || g_socket.load() < 0 || g_told.exchange(true)) return memory;
  const JobRecord record{.kind = JobRecordKind::MemoryRefused};
  (void)::send(g_socket.load(), &record, sizeof record, MSG_NOSIGNAL);
  return memory;
}

}  // namespace

void watchAllocations(int jobSocket) { g_socket.store(jobSocket); }

// A null result for one byte is what a refusal looks like to watched.
void tellMemoryRefused() { (void)watched(nullptr, 1); }

}  // namespace imageio::detail

using imageio::detail::watched;

extern "C" {

void* malloc(std::size_t bytes) { return watched(__libc_malloc(bytes), bytes); }

void* calloc(std::size_t count, std::size_t size) {
  return watched(__libc_calloc(count, size), count * size);
}

void* realloc(void* memory, std::size_t bytes) { return watched(__libc_realloc(memory, bytes), bytes); }

void* memalign(std::size_t alignment, std::size_t bytes) {
  return watched(__libc_memalign(alignment, bytes), bytes);
}

// Goes through memalign so the request is watched exactly once.
void* aligned_alloc(std::size_t alignment, std::size_t bytes) { return memalign(alignment, bytes); }

int posix_memalign(void** memory, std::size_t alignment, std::size_t bytes) {
  // The alignment must be a power of two and a multiple of the pointer size: 24 fails both ways, 8
  // passes.
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  void* got = memalign(alignment, bytes);
  // A null for zero bytes counts as success and is stored as the result.
  if (!got && bytes != 0) return 12;  // ENOMEM
  *memory = got;
  return 0;
}

void* valloc(std::size_t bytes) { return watched(__libc_valloc(bytes), bytes); }

void* pvalloc(std::size_t bytes) { return watched(__libc_pvalloc(bytes), bytes); }

}  // extern "C"
