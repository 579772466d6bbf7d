/*
 * Checks the affine helpers by where they send points: the order AffineConcat applies its two
 * transforms in, which side AffineTranslate acts on, a quarter-turn rotation, and inversion of a
 * diagonal matrix and of a mix of translate, rotate and a flipping scale.
 */
#include "AffineTransform.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

void expectPoint(AFFINE_TRANSFORM t, skpoint in, skpoint want, float tolerance = 0.0f) {
  const skpoint got = AffineApplyToPoint(in, t);
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

TEST(AffineTransform, ConcatAppliesTheFirstTransformFirst) {
  const AFFINE_TRANSFORM shift = AffineTranslate(AffineIdentity(), 10, 0);
  const AFFINE_TRANSFORM twice = AffineScale(AffineIdentity(), 2, 2);
  // (1, 1) shifts to (11, 1) and then doubles to (22, 2); the other order doubles it to (2, 2) and
  // then shifts it to (12, 2).
  expectPoint(AffineConcat(shift, twice), {1, 1}, {22, 2});
  expectPoint(AffineConcat(twice, shift), {1, 1}, {12, 2});
  // Translate works on t's input side: the shift comes before the scale.
  expectPoint(AffineTranslate(twice, 10, 0), {1, 1}, {22, 2});
}

TEST(AffineTransform, RotateQuarterTurn) {
  expectPoint(AffineRotate(AffineIdentity(), float(std::numbers::pi / 2)), {1, 0}, {0, 1}, 1e-6f);
}

TEST(AffineTransform, InvertDiagonal) {
  const AFFINE_TRANSFORM inv = AffineInvert(AffineMake(2, 0, 0, 4, 10, 20));
  // Inverting x' = 2x + 10 gives x = 0.5x' - 5, and inverting y' = 4y + 20 gives y = 0.25y' - 5.
  const float want[] = {0.5f, 0, 0, 0.25f, -5, -5};
  const float got[] = {inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "element " << i;
}

TEST(AffineTransform, InvertUndoesAGeneralTransform) {
  AFFINE_TRANSFORM t = AffineTranslate(AffineIdentity(), 7, -3);
  t = AffineRotate(t, 0.6f);
  t = AffineScale(t, 1.5f, -0.5f);
  const AFFINE_TRANSFORM back = AffineConcat(t, AffineInvert(t));
  for (skpoint p : {skpoint{0, 0}, skpoint{3, -8}, skpoint{-20, 11}}) expectPoint(back, p, p, 1e-4f);
}

}  // namespace
