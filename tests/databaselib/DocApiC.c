/* The public header as a C11 caller sees it: the records, a refused handle, the filter table and
 * the image, file and affine helpers. */
#define _POSIX_C_SOURCE 200809L

#include "docapi.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

_Static_assert(sizeof(TEXT_DRAWING_FORMAT) == 80, "format record");
_Static_assert(sizeof(UNI_VARIABLE) == 2156, "filter parameter record");
_Static_assert(sizeof(SK_PLUGIN_MODULE) == 12 * sizeof(void*), "plug-in module record");
_Static_assert(sizeof(AFFINE_TRANSFORM) == 24, "affine transform");

static int failures = 0;

#define CHECK(condition)                                   \
  do {                                                     \
    if (!(condition)) {                                    \
      printf("%s:%d: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                          \
    }                                                      \
  } while (0)

static int WriteFile(const char* path, const unsigned char* bytes, size_t size) {
  FILE* f = fopen(path, "wb");
  if (!f) return 0;
  const size_t written = fwrite(bytes, 1, size, f);
  return fclose(f) == 0 && written == size;
}

static long FileSize(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  const long size = ftell(f);
  fclose(f);
  return size;
}

/* 1 x 2 pixels, 24-bit, stored bottom row first: a red top pixel over a blue one. */
static const unsigned char kBmp[62] = {
    'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, /* file header */
    40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, /* info header */
    255, 0, 0, 0,                                   /* bottom: blue (B, G, R, pad) */
    0, 0, 255, 0                                    /* top: red */
};

static void CheckImages(const char* dir) {
  char path[512];
  snprintf(path, sizeof path, "%s/two.bmp", dir);
  CHECK(WriteFile(path, kBmp, sizeof kBmp));

  int width = 0, height = 0;
  CHECK(GetImageInfo(path, false, &width, &height, NULL, 1) == 0);
  CHECK(width == 1 && height == 2);

  unsigned char rgba[8] = {0};
  CHECK(GetImageInfo(path, false, &width, &height, rgba, 1) == 0);
  CHECK(rgba[0] == 0 && rgba[2] == 255 && rgba[3] == 255); /* bottom row first: blue */
  CHECK(rgba[4] == 255 && rgba[6] == 0 && rgba[7] == 255);

  height = -2;
  CHECK(GetImageInfo(path, false, &width, &height, rgba, 1) == 0);
  CHECK(height == 2);
  CHECK(rgba[0] == 255 && rgba[2] == 0); /* top row first: red */

  snprintf(path, sizeof path, "%s/missing.png", dir);
  CHECK(GetImageInfo(path, false, &width, &height, NULL, 1) == -1);
}

static void CheckFiles(const char* dir) {
  char source[512], target[512];
  snprintf(source, sizeof source, "%s/source.bin", dir);
  snprintf(target, sizeof target, "%s/target.bin", dir);
  const unsigned char bytes[5] = {1, 2, 3, 4, 5};
  CHECK(WriteFile(source, bytes, sizeof bytes));
  CHECK(WriteFile(target, bytes, 2)); /* replaced, not appended to */
  CHECK(CopyFile(source, target));
  CHECK(FileSize(target) == 5);
  CHECK(!CopyFile(source, source));
  CHECK(FileSize(source) == 5);
  CHECK(!CopyFile(NULL, target));
  RemoveFile(target);
  CHECK(FileSize(target) == -1);
  RemoveFile(target); /* nothing there: nothing happens */
  RemoveFile(NULL);
}

static void CheckAffine(void) {
  const AFFINE_TRANSFORM id = AffineIdentity();
  CHECK(id.a == 1 && id.b == 0 && id.c == 0 && id.d == 1 && id.tx == 0 && id.ty == 0);
  /* Each step in the frame of the transform before it: (1, 0) turns to (0, 1), then moves. */
  const AFFINE_TRANSFORM t = AffineRotate(AffineTranslate(id, 10, 0), (float)(acos(-1.0) / 2));
  const float x = t.a * 1 + t.c * 0 + t.tx, y = t.b * 1 + t.d * 0 + t.ty;
  CHECK(fabsf(x - 10) < 1e-5f && fabsf(y - 1) < 1e-5f);
}

int main(void) {
  CHECK(Doc_Filter_GetCount2() == 19);
  CHECK(Doc_Layer_GetCount(NULL) == -1);

  char dir[] = "/tmp/docapi-c-XXXXXX";
  if (!mkdtemp(dir)) {
    printf("no temporary folder\n");
    return 1;
  }
  CheckImages(dir);
  CheckFiles(dir);
  CheckAffine();
  char inside[512];
  snprintf(inside, sizeof inside, "%s/source.bin", dir);
  RemoveFile(dir);
  CHECK(FileSize(inside) == -1);
  return failures ? 1 : 0;
}
