/*
 * Gives libtiff a file that lives in memory: open hands libtiff static callbacks with this object
 * as the client handle, and each callback casts the handle back to reach the shared cursor m_at,
 * the readable span and, when writing, the output vector. Reads copy out of the span and writes
 * grow the vector, so that seeks from the end and later reads see what has been written. Closing
 * and mapping do nothing, and the object must outlive the TIFF that open returns.
 */
#include "TiffMemoryFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "Decoders.h"

namespace imageio::detail {
namespace {

// The handle is the `this` given to TIFFClientOpenExt in open, so it is valid only while that
// TiffMemoryFile lives.
TiffMemoryFile& fileOf(thandle_t handle) { return *static_cast<TiffMemoryFile*>(handle); }

int keepQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }  // handled: not printed

int closeNothing(thandle_t) { return 0; }
int mapNothing(thandle_t, void**, toff_t*) { return 0; }
void unmapNothing(thandle_t, void*, toff_t) {}

}  // namespace

TIFF* TiffMemoryFile::open(const char* mode) {
  const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                            TIFFOpenOptionsFree);
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepQuiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), keepQuiet, nullptr);
  // No buffer larger than the largest decoded picture, whatever a hostile directory claims.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(kMaxDecodedBytes));
  return TIFFClientOpenExt("picture", mode, this, read, write, seek, closeNothing, size, mapNothing,
                           unmapNothing, options.get());
}

tmsize_t TiffMemoryFile::read(thandle_t handle, void* into, tmsize_t count) {
  TiffMemoryFile& file = fileOf(handle);
  // A cursor at or past the end, as after a seek beyond it, reads nothing rather than failing.
  if (count <= 0 || file.m_at >= file.m_bytes.size()) return 0;
  // Only what is left is copied: with 10 bytes, m_at at 8 and count 4, n is 2.
  const std::size_t n = std::min<std::uint64_t>(std::uint64_t(count), file.m_bytes.size() - file.m_at);
  std::memcpy(into, file.m_bytes.data() + file.m_at, n);
  file.m_at += n;
  return tmsize_t(n);
}

// No exception may cross libtiff: a buffer that cannot grow is a failed write.
tmsize_t TiffMemoryFile::write(thandle_t handle, void* from, tmsize_t count) {
  TiffMemoryFile& file = fileOf(handle);
  if (!file.m_out || count < 0) return -1;
  const std::uint64_t end = file.m_at + std::uint64_t(count);
  try {
    // A write past the end zero-fills the gap: m_at 100 on a 40-byte buffer with count 8 grows it
    // to 108 bytes.
    if (end > file.m_out->size()) file.m_out->resize(end);
  } catch (const std::exception&) {
    return -1;
  }
  // The resize may move the vector's storage, so the span is pointed at it again before anything
  // reads through it; size and SEEK_END then count the written bytes too.
  file.m_bytes = *file.m_out;
  std::memcpy(file.m_out->data() + file.m_at, from, std::size_t(count));
  file.m_at = end;
  return count;
}

toff_t TiffMemoryFile::seek(thandle_t handle, toff_t offset, int whence) {
  TiffMemoryFile& file = fileOf(handle);
  // SEEK_SET, and any other whence, counts from the start.
  const std::uint64_t base = whence == SEEK_CUR ? file.m_at : whence == SEEK_END ? file.m_bytes.size() : 0;
  file.m_at = base + offset;
  return file.m_at;
}

toff_t TiffMemoryFile::size(thandle_t handle) { return fileOf(handle).m_bytes.size(); }

}  // namespace imageio::detail
