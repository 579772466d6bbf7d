#pragma once
// A round brush of the given radius, read from a setting text written into dir.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Corvelapi.h"

inline CR_HBRUSH writeRoundBrush(const std::filesystem::path& dir, double radius) {
  const auto path = dir / ("round" + std::to_string(int(radius)) + ".bru");
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fprintf(f, "opaque 1\nopaque_multiply 1\nhardness 0.9\ndabs_per_actual_radius 2\n"
                    "radius_logarithmic %f\n", std::log(radius));
    std::fclose(f);
  }
  return CR_CreateBrush(nullptr, path.c_str());
}
