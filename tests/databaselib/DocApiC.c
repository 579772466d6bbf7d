/* The public header as a C11 caller sees it. */
#include "docapi.h"

#include <stdio.h>

_Static_assert(sizeof(TEXT_DRAWING_FORMAT) == 80, "format record");
_Static_assert(sizeof(UNI_VARIABLE) == 2156, "filter parameter record");
_Static_assert(sizeof(SK_PLUGIN_MODULE) == 12 * sizeof(void*), "plug-in module record");
_Static_assert(sizeof(AFFINE_TRANSFORM) == 24, "affine transform");

int main(void) {
  int failures = 0;
  if (Doc_Filter_GetCount2() != 19) {
    printf("filter count %d\n", Doc_Filter_GetCount2());
    ++failures;
  }
  if (Doc_Layer_GetCount(NULL) != -1) {
    printf("null handle gave a layer count\n");
    ++failures;
  }
  return failures ? 1 : 0;
}
