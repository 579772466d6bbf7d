#pragma once
// Pictures shipped with the program, in its resources folder (bundle::resourceRoot()), are the
// program's own, not outside pictures: they are decoded in this process, into the pixels readImage
// gives, and no decoder helper is started or asked, so a helper that stalls holds up none of them.
// Only a regular file whose real location, once open, lies inside the resources folder is read so:
// a path that leads out of it (through "..", or a link pointing elsewhere) names an outside picture,
// which these refuse and readImage decodes. Any thread.

#include <string>

#include "ImageDecoder.h"

namespace imageio {

// Whether path's real location lies inside the resources folder. The reads below check the file
// they open again.
bool isBundledFile(const std::string& path);

// readImage of a file of the resources folder; false for any other file, and one line on stderr.
bool readBundledImage(const std::string& path, const PixelDestination& destination, PixelLayout layout = {});
bool readBundledImage(const std::string& path, Image& out);

// readImageSize of a file of the resources folder: the picture's oriented size, from its decode.
bool readBundledImageSize(const std::string& path, int& width, int& height);

// For callers that take files of both kinds: a file of the resources folder read as above, any
// other by readImage and readImageSize, in the decoder helper.
bool readImageAnywhere(const std::string& path, const PixelDestination& destination, PixelLayout layout = {});
bool readImageAnywhere(const std::string& path, Image& out);
bool readImageSizeAnywhere(const std::string& path, int& width, int& height);

}  // namespace imageio
