#pragma once
// The per-brush value list: the four slider values last used with each brush name, one record a
// name in insertion order, kept in memory for the life of the process. The document view adds a
// brush's own values when it first loads it; the brush and eraser bars read and update them.
// Main thread only.

#include <string>
#include <vector>

namespace tools {

struct BrushValueRecord {
  std::string name;
  float radius = 0;
  float opaque = 0;
  float pressure = 0;
  float hardness = 0;
};

using BrushValueList = std::vector<BrushValueRecord>;

// The process-wide list, empty at first.
BrushValueList& getBrushValueList();
// Index of the record of `name` (exact), or -1.
int findBrushValues(const BrushValueList& list, const std::string& name);
bool hasBrushValues(const BrushValueList& list, const std::string& name);
// Writes the four values of name's record; nothing without one. Null outputs are skipped.
void getBrushValues(const BrushValueList& list, const std::string& name, float* radius, float* opaque,
                    float* pressure, float* hardness);
// Appends a record unless the name has one.
void addBrushValues(BrushValueList& list, const std::string& name, float radius, float opaque, float pressure,
                    float hardness);
// Setting kinds 3 radius, 0 opaque, 5 pressure, 4 hardness; other kinds change nothing. -1 when
// the name has no record, else 0.
int setBrushValue(BrushValueList& list, const std::string& name, int kind, float value);

}  // namespace tools
