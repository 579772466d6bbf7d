#pragma once
// The wall every facade function stands behind: the handle is checked, recording mode entered
// where the change is logged, and nothing thrown crosses into C callers. A refused handle or a
// caught exception prints one line on the standard output and gives the function's failure
// result.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "DocHandleRegistry.h"
#include "PaintCanvas.h"
#include "docapi.h"

namespace docapi {

enum Accept { kCanvasOnly, kCanvasOrPlayback };

inline void Report(const char* function, const char* what) {
  std::fprintf(stdout, "%s: %s\n", function, what);
  std::fflush(stdout);
}

// Handle-free functions: body(), or fail when it throws.
template <class R, class Body>
R Guard(const char* function, R fail, Body&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    Report(function, e.what());
  } catch (...) {
    Report(function, "unknown exception");
  }
  return fail;
}

// body(*target), or fail when the handle gave no target or body throws.
template <class R, class Target, class Body>
R On(const char* function, Target* target, R fail, Body&& body) {
  if (!target) {
    Report(function, "bad handle");
    return fail;
  }
  return Guard(function, fail, [&] { return body(*target); });
}

template <class R, class Body>
R Call(const char* function, CANVAS_HANDLE handle, Accept accept, R fail, Body&& body) {
  return On(function,
            CDocHandleRegistry::Instance().Find(handle, true, accept == kCanvasOrPlayback),
            fail, body);
}

// The void form: returns nothing either way.
template <class Body>
void CallVoid(const char* function, CANVAS_HANDLE handle, Accept accept, Body&& body) {
  Call(function, handle, accept, 0, [&](CPaintCanvas& c) {
    body(c);
    return 0;
  });
}

// Functions taking a brush: a null one is refused with the failure result and one line.
template <class R, class Body>
R WithBrush(const char* function, CANVAS_HANDLE handle, CR_HBRUSH brush, R fail, Body&& body) {
  return Call(function, handle, kCanvasOnly, fail, [&](CPaintCanvas& c) {
    if (!brush) {
      Report(function, "null brush");
      return fail;
    }
    return body(c);
  });
}

// Runs body inside a change, stored whole or taken back whole: fail when the change is refused
// (earlier work is not stored) or could not be stored. A body that gives nothing, or throws, is
// taken back.
template <class R, class Body>
R InChange(CPaintCanvas& c, R fail, Body&& body) {
  if (c.BeginChange() != 0) return fail;
  struct Open {
    CPaintCanvas& canvas;
    bool ended = false;
    ~Open() {
      if (!ended) canvas.CancelChange();
    }
  } open{c};
  const std::optional<R> result = body();
  if (!result) return fail;
  open.ended = true;
  return c.EndChange() == 0 ? *result : fail;
}

// A change that is logged: stored whole or taken back whole, recording mode first. It is refused
// with fail, nothing done, when earlier work is not stored or the redo tail cannot be cut, and
// gives fail when it could not be stored. A body that throws is taken back.
template <class R, class Body>
R Rec(const char* function, CANVAS_HANDLE handle, R fail, Body&& body) {
  return Call(function, handle, kCanvasOnly, fail, [&](CPaintCanvas& c) {
    return InChange(c, fail, [&]() -> std::optional<R> {
      if (c.SetRecordMode(1) != 0) return std::nullopt;
      return body(c);
    });
  });
}

// A step the log does not record but the file must hold (undo, redo): stored whole or taken back
// whole, DOC_ERR_NOT_STORED when refused or not stored. A body that throws is taken back.
template <class Body>
int Whole(CPaintCanvas& c, Body&& body) {
  return InChange(c, int(DOC_ERR_NOT_STORED), [&]() -> std::optional<int> { return body(); });
}

// At most DOC_STRING_MAX - 1 bytes and the NUL, nothing for a null buffer; the length it copies.
inline std::size_t CopyBounded(const std::string& text, char* buffer) {
  const std::size_t n = std::min<std::size_t>(text.size(), DOC_STRING_MAX - 1);
  if (!buffer) return n;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

inline std::string Str(const char* text) { return text ? std::string(text) : std::string(); }

// Where an out argument goes: the caller's, or a scratch one for a null pointer.
template <class T>
T* Out(T* target, T& scratch) {
  return target ? target : &scratch;
}

}  // namespace docapi
