/*
 * Gives huge-page advice to fresh memory by two routes. sizeForWriting replaces a vector that is
 * too small and advises it before its first write. hugePageAllocator wraps OpenCV's standard
 * allocator, which keeps ownership of every buffer. adviseHugePages limits madvise to whole 2 MiB
 * pages inside the region.
 */
#include "HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace imageio::detail {
namespace {

class HugePageAllocator : public cv::MatAllocator {
 public:
  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, std::size_t* step,
                         cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
    cv::UMatData* u = standard()->allocate(dims, sizes, type, data, step, flags, usage);
    // Memory supplied by the caller (data set) is left unadvised.
    if (u && !data) adviseHugePages(u->data, u->size);
    return u;  // owned and freed by the standard allocator from here on
  }
  bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
    return standard()->allocate(u, flags, usage);
  }
  void deallocate(cv::UMatData* u) const override { standard()->deallocate(u); }

 private:
  static cv::MatAllocator* standard() { return cv::Mat::getStdAllocator(); }
};

}  // namespace

void adviseHugePages(void* memory, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (!memory || bytes < 2 * kHugePage) return;
  // Only whole huge pages inside the region: the advice must not reach memory around it.
  const auto begin = (reinterpret_cast<std::uintptr_t>(memory) + kHugePage - 1) & ~(kHugePage - 1);
  // Example: memory at 1 MiB with 5 MiB gives begin 2 MiB and end 6 MiB, so two huge pages are
  // advised.
  const auto end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void sizeForWriting(std::vector<std::uint8_t>& buffer, std::size_t bytes) {
  // A buffer large enough is only resized and gets no advice.
  if (buffer.capacity() < bytes) {
    std::vector<std::uint8_t> fresh;
    fresh.reserve(bytes);
    // The advice comes before resize zero-fills the buffer, the first touch of its pages.
    adviseHugePages(fresh.data(), fresh.capacity());
    buffer.swap(fresh);
  }
  buffer.resize(bytes);
}

cv::MatAllocator* hugePageAllocator() {
  static HugePageAllocator allocator;
  return &allocator;
}

}  // namespace imageio::detail
