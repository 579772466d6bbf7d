/*
 * Keeps one process-wide vector of per-brush records and the functions on it. Each function finds
 * a record by an exact, linear name search, and the others read, append or change a record only
 * through the index that search returns. Records added through addBrushValues therefore never
 * share a name.
 */
#include "BrushValueList.h"

namespace tools {

BrushValueList& getBrushValueList() {
  // A function-local static: it is built on the first call, and every later call returns the same
  // vector.
  static BrushValueList list;
  return list;
}

int findBrushValues(const BrushValueList& list, const std::string& name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) return int(i);
  return -1;
}

bool hasBrushValues(const BrushValueList& list, const std::string& name) { return findBrushValues(list, name) >= 0; }

void getBrushValues(const BrushValueList& list, const std::string& name, float* radius, float* opaque,
                    float* pressure, float* hardness) {
  const int i = findBrushValues(list, name);
  // With no record, the outputs keep the values the caller put there.
  if (i < 0) return;
  const BrushValueRecord& r = list[std::size_t(i)];
  if (radius) *radius = r.radius;
  if (opaque) *opaque = r.opaque;
  if (pressure) *pressure = r.pressure;
  if (hardness) *hardness = r.hardness;
}

void addBrushValues(BrushValueList& list, const std::string& name, float radius, float opaque, float pressure,
                    float hardness) {
  if (!hasBrushValues(list, name)) list.push_back({name, radius, opaque, pressure, hardness});
}

int setBrushValue(BrushValueList& list, const std::string& name, int kind, float value) {
  const int i = findBrushValues(list, name);
  if (i < 0) return -1;
  BrushValueRecord& r = list[std::size_t(i)];
  switch (kind) {
    case 3: r.radius = value; break;
    case 0: r.opaque = value; break;
    case 5: r.pressure = value; break;
    case 4: r.hardness = value; break;
    default: break;
  }
  // Gives 0 for any kind once the record exists: kind 7 changes nothing and still returns 0.
  return 0;
}

}  // namespace tools
