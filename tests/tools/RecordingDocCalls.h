/*
 * Stands in for the document calls so a test can run the brush preview and then inspect what it
 * asked for. recordingCalls fills a tools::DocCalls with captureless lambdas, which can reach
 * shared state only through the globals here. Each recording member appends a Call to g_calls in
 * call order, and named and names read that log back. Entries from every table built here land in
 * the same log and stay there until a test clears it.
 */
#pragma once
// A document table that records each call of the brush preview instead of making a document:
// a fixed handle, a brush for every entry but "unknown.bru", and the view rectangle of the
// preview's document.

#include <string>
#include <vector>

#include "DocCalls.h"

namespace tooltest {

// One recorded call: the member's name, its numeric arguments widened to double in parameter
// order, and its string argument (path or brush entry), empty when the member has none.
struct Call {
  std::string name;
  std::vector<double> args;
  std::string text;
};

// The calls of the running test; the table's members are plain functions.
inline std::vector<Call> g_calls;
// Only the identity of these handles matters, and nothing here dereferences them; kDocument is
// what createWithSize returns and kBrush what brushCreateFromPackage returns for a known entry.
inline const auto kDocument = reinterpret_cast<CANVAS_HANDLE>(0x1000);
inline const auto kBrush = reinterpret_cast<CR_HBRUSH>(0x2000);
// Returned by layerGetActive, so the layer id that layerClear or setCellsColor records can be
// checked against 7.
inline constexpr int kActiveLayer = 7;

inline tools::DocCalls recordingCalls() {
  tools::DocCalls calls;
  calls.createWithSize = [](const char* path, DOC_CALLBACK, int x, int y, int w, int h, int cw, int ch) {
    // Records x, y, w, h, cw and ch in that order, with the path as text; the callback argument is
    // dropped.
    g_calls.push_back({"createWithSize", {double(x), double(y), double(w), double(h), double(cw), double(ch)}, path});
    return kDocument;
  };
  calls.destroy = [](CANVAS_HANDLE) { g_calls.push_back({"destroy", {}, ""}); };
  calls.brushCreateFromPackage = [](CANVAS_HANDLE, const char* entry) {
    g_calls.push_back({"brushCreateFromPackage", {}, entry});
    // A null brush for this one entry lets a test reach the path where a brush cannot be made.
    return std::string(entry) == "unknown.bru" ? CR_HBRUSH(nullptr) : kBrush;
  };
  calls.brushDestroy = [](CANVAS_HANDLE, CR_HBRUSH) { g_calls.push_back({"brushDestroy", {}, ""}); };
  // Queries such as this one, isRefreshing and getViewRect are answered but not recorded, so they
  // never appear in names().
  calls.layerGetActive = [](CANVAS_HANDLE) { return kActiveLayer; };
  calls.layerClear = [](CANVAS_HANDLE, int id) {
    g_calls.push_back({"layerClear", {double(id)}, ""});
    return 0;
  };
  calls.setCellsColor = [](CANVAS_HANDLE, int id, int cx, int cy, uint32_t colour, int columns, int rows) {
    g_calls.push_back({"setCellsColor", {double(id), double(cx), double(cy), double(colour), double(columns), double(rows)}, ""});
    return 0;
  };
  calls.beginOneStroke = [](CANVAS_HANDLE) { g_calls.push_back({"beginOneStroke", {}, ""}); };
  calls.strokeTo = [](CANVAS_HANDLE, CR_HBRUSH, uint32_t colour, int x, int y, float pressure, float interval) {
    g_calls.push_back({"strokeTo", {double(colour), double(x), double(y), double(pressure), double(interval)}, ""});
  };
  calls.endOneStroke = [](CANVAS_HANDLE) { g_calls.push_back({"endOneStroke", {}, ""}); };
  calls.refreshDisplay = [](CANVAS_HANDLE) { g_calls.push_back({"refreshDisplay", {}, ""}); };
  // Always reports that no refresh is running.
  calls.isRefreshing = [](CANVAS_HANDLE) { return 0; };
  calls.displayRect = [](CANVAS_HANDLE, float sx0, float sy0, float sx1, float sy1, float dx0, float dy0, float dx1,
                         float dy1) {
    g_calls.push_back({"displayRect", {sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1}, ""});
  };
  // Fills a 1024 × 1024 rectangle centred on the origin, from −512 to 512 on both axes, and
  // returns 0.
  calls.getViewRect = [](CANVAS_HANDLE, int* x, int* y, int* w, int* h) {
    *x = -512, *y = -512, *w = 1024, *h = 1024;
    return 0;
  };
  return calls;
}

// Copies the entries that have this name, keeping their order.
inline std::vector<Call> named(const std::string& name) {
  std::vector<Call> out;
  for (const Call& call : g_calls)
    if (call.name == name) out.push_back(call);
  return out;
}

// Only the names, in call order, for checking the sequence of calls.
inline std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const Call& call : g_calls) out.push_back(call.name);
  return out;
}

}  // namespace tooltest
