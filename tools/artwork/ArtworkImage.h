#pragma once
// One image of an artwork set (cmake/Artwork.cmake): its file name among the resources and the
// size in pixels at which the program draws it.

#include <string_view>

namespace artwork {

struct ArtworkImage {
  std::string_view name;
  int width;
  int height;
};

}  // namespace artwork
