#pragma once
// The library's 2-D affine transform: a point (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty).
// Six floats in this order, so a transform of the scene layer can be passed for it.

#include "docapi.h"  // AFFINE_TRANSFORM

struct skpoint {
  float x, y;
};

AFFINE_TRANSFORM AffineMake(float a, float b, float c, float d, float tx, float ty);
// Computed in double precision, rounded to float.
skpoint AffineApplyToPoint(skpoint point, AFFINE_TRANSFORM t);
AFFINE_TRANSFORM AffineIdentity();
// The translation applied before t.
AFFINE_TRANSFORM AffineTranslate(AFFINE_TRANSFORM t, float dx, float dy);
AFFINE_TRANSFORM AffineScale(AFFINE_TRANSFORM t, float sx, float sy);
AFFINE_TRANSFORM AffineRotate(AFFINE_TRANSFORM t, float angle);
// t1 followed by t2.
AFFINE_TRANSFORM AffineConcat(AFFINE_TRANSFORM t1, AFFINE_TRANSFORM t2);
// No determinant test: a singular transform yields infinite or NaN elements.
AFFINE_TRANSFORM AffineInvert(AFFINE_TRANSFORM t);
