#pragma once
// The library's 2-D affine transform: a point (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty).
// Six floats in this order, so a transform of the scene layer can be passed for it.

#include "docapi.h"  // AFFINE_TRANSFORM; AffineIdentity, AffineTranslate and AffineRotate

struct skpoint {
  float x, y;
};

AFFINE_TRANSFORM AffineMake(float a, float b, float c, float d, float tx, float ty);
// Computed in double precision, rounded to float.
skpoint AffineApplyToPoint(skpoint point, AFFINE_TRANSFORM t);
AFFINE_TRANSFORM AffineScale(AFFINE_TRANSFORM t, float sx, float sy);
// t1 followed by t2.
AFFINE_TRANSFORM AffineConcat(AFFINE_TRANSFORM t1, AFFINE_TRANSFORM t2);
// No determinant test: a singular transform yields infinite or NaN elements.
AFFINE_TRANSFORM AffineInvert(AFFINE_TRANSFORM t);
