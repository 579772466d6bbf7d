#pragma once
// Pictures as the document library holds them: RGBA, colour premultiplied by alpha.

#include <cstdint>
#include <string>
#include <vector>

#include "docapi.h"

// GetImageInfo, declared in the public header where C callers see it too, decodes an
// image file into a caller's RGBA buffer, in two calls:
// - buffer null: stores the picture's size (oriented as it shows) in *width and *height;
// - buffer given: *width x |*height| pixels of 4 bytes R, G, B, A, colour premultiplied by alpha,
//   rows packed; the picture is scaled to that size. A positive height gives the bottom row
//   first, a negative one the top row first, and is stored back as positive.
// With fromResource, name is a resource file name with extension, found in the resource folder.
// A file of that folder is decoded in this process, any other (one a resource name reaches through
// a link out of the folder included) by the decoder helper.
// format is accepted for the callers' sake: the bytes are R, G, B, A either way.
// 0 on success; -1 when the file cannot be read, a size is 0 or the picture is larger than
// 2^28 pixels, and the buffer is then untouched.

// The file GetImageInfo reads for the name; empty when there is none.
std::string ImageFilePath(const char* name, bool fromResource);

// The size the header of GetImageInfo's file declares, before any orientation, read without
// decoding it or reading it whole and without the decoder helper: 0; -1 when it is no picture
// GetImageInfo decodes or one larger than it takes; 1, the size untouched, for a camera raw file,
// whose size only the decoder helper tells.
int GetImageHeaderSize(const char* name, bool fromResource, int* width, int* height);

// A blurred copy of an RGBA buffer, owned by the caller until ReleaseObject.
struct BlurredImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// Gaussian blur (sigma 30) of premultiplied RGBA pixels, transparent outside the picture; same
// size and row order as the input. Null for an empty or missing input.
BlurredImage* BlurImageBuffer(const std::uint8_t* rgba, int width, int height);

void ReleaseObject(BlurredImage* object);
