/*
 * Builds and combines 2-D affine transforms held as six floats a, b, c, d, tx, ty. Translate,
 * Scale and Rotate each apply their own step before the given transform, Concat applies t1 and
 * then t2, and Invert divides by the determinant. Rotate takes radians and works out sine and
 * cosine in double.
 */
#include "AffineTransform.h"

#include <cmath>

AFFINE_TRANSFORM AffineMake(float a, float b, float c, float d, float tx, float ty) {
  return {a, b, c, d, tx, ty};
}

skpoint AffineApplyToPoint(skpoint p, AFFINE_TRANSFORM t) {
  const double x = p.x;
  const double y = p.y;
  return {static_cast<float>(double(t.a) * x + double(t.c) * y + double(t.tx)),
          static_cast<float>(double(t.b) * x + double(t.d) * y + double(t.ty))};
}

AFFINE_TRANSFORM AffineIdentity() { return {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}; }

AFFINE_TRANSFORM AffineTranslate(AFFINE_TRANSFORM t, float dx, float dy) {
  // The new offset is t applied to (dx, dy): translating the identity by (3, 4) gives tx 3 and ty
  // 4.
  return {t.a, t.b, t.c, t.d, t.a * dx + t.c * dy + t.tx, t.b * dx + t.d * dy + t.ty};
}

AFFINE_TRANSFORM AffineScale(AFFINE_TRANSFORM t, float sx, float sy) {
  return {t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

AFFINE_TRANSFORM AffineRotate(AFFINE_TRANSFORM t, float angle) {
  const float s = static_cast<float>(std::sin(double(angle)));
  const float c = static_cast<float>(std::cos(double(angle)));
  return {c * t.a + s * t.c, c * t.b + s * t.d, c * t.c - s * t.a, c * t.d - s * t.b, t.tx, t.ty};
}

AFFINE_TRANSFORM AffineConcat(AFFINE_TRANSFORM t1, AFFINE_TRANSFORM t2) {
  return {t1.a * t2.a + t1.b * t2.c,
          t1.a * t2.b + t1.b * t2.d,
          t1.c * t2.a + t1.d * t2.c,
          t1.c * t2.b + t1.d * t2.d,
          t1.tx * t2.a + t1.ty * t2.c + t2.tx,
          t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AFFINE_TRANSFORM AffineInvert(AFFINE_TRANSFORM t) {
  const float k = 1.0f / (t.a * t.d - t.b * t.c);
  return {t.d * k, -t.b * k, -t.c * k, t.a * k, (t.c * t.ty - t.d * t.tx) * k,
          (t.b * t.tx - t.a * t.ty) * k};
}
