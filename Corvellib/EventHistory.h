#pragma once
// A canvas's history lines in a length-prefixed gzip container:
//   u32 N, then N bytes of one gzip member whose payload is
//   u32 nSize (the payload's length), u32 count, then per line u32 nStrSize (length + 1), the
//   characters and a zero byte. All integers little-endian.

#include <cstdio>

#include "HistoryRecord.h"

namespace corvel {

// 0, or -1 when compression, a write or the flush failed.
int save_event_history(const HistoryRecord& lines, std::FILE* file);

// Appends the container's lines; 0, or -1 (appending nothing) when the stream ends inside the
// container, the member does not decode cleanly, or the payload's lengths disagree.
int load_event_history(std::FILE* file, HistoryRecord* lines);

constexpr std::size_t kMaxHistoryLine = 299;

}  // namespace corvel
