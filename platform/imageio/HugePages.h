#pragma once
// Large pictures are written into fresh memory, whose page faults can cost more than decoding
// (tens of thousands of 4 KiB faults for one photo). Asking for huge pages on the region about to
// be written cuts them to a few dozen; the advice is a hint and changes no content.

#include <cstddef>
#include <cstdint>
#include <vector>
#include <opencv2/core.hpp>

namespace imageio::detail {

void adviseHugePages(void* memory, std::size_t bytes);

// Sizes a fresh buffer that is about to be written whole, with the advice given before its pages
// are first touched: clearing it then faults in a few huge pages, not thousands of small ones.
void sizeForWriting(std::vector<std::uint8_t>& buffer, std::size_t bytes);

// OpenCV's own allocator, with the advice given on every new buffer: set on an empty Mat, it
// serves the codec that fills the Mat.
cv::MatAllocator* hugePageAllocator();

}  // namespace imageio::detail
