// tamlivo-read-probe: a program that reads one picture as the program does, for tests of where
// programs find the decoder helper. Prints "<reason> <errno> <width> <height>" of readImage.
#include <cstdio>

#include "ImageDecoder.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  imageio::Image image;
  imageio::Refusal why;
  imageio::readImage(argv[1], image, &why);
  std::printf("%d %d %d %d\n", int(why.reason), why.error, image.width, image.height);
  return 0;
}
