#pragma once
// The trimap mask picture a cut hands back: width × height pixels of bytes R, G, B, A, top row
// first, opaque red for background, opaque green for foreground, zero for the unknown band. The
// bytes come from the matting object's malloc and are freed once the last holder lets go, so the
// main thread may replace the kept picture while the worker still reads the previous one.

#include <cstdint>
#include <memory>

struct TrimapMask {
  int width = 0, height = 0;
  std::shared_ptr<const std::uint8_t> bytes;

  explicit operator bool() const { return bytes != nullptr; }
};
