// Each filter drawn at its defaults against the CPU reference of what it computes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "DocGLTest.h"
#include "FilterReference.h"
#include "ImageFilter.h"

namespace {

// Draws the reference fixture through GPU filters so the result can be compared with
// reference::Apply.
class GpuFilterPixels : public DocGLTest {
 protected:
  // The fixture through the filter at this opacity, composed into a cleared target.
  std::vector<uint8_t> draw(CImageFilter& filter, float opacity) {
    // The fixture is uploaded and copied 1:1 into source. The filter attached to source runs only
    // when source is drawn into target.
    CTexture2D texture(fixture.pixels.data(), fixture.width, fixture.height);
    CDisplayTexture source(fixture.width, fixture.height), target(fixture.width, fixture.height);
    source.DrawTexture2D(&texture, 0, 0, float(fixture.width), float(fixture.height), 1, 1, false);
    source.SetFilter(&filter, opacity);
    target.DrawTexture(&source, 0, 0, float(fixture.width), float(fixture.height), 1, 1, nullptr);
    source.SetFilter(nullptr, 1.0f);
    return read(target);
  }

  const reference::Image fixture = reference::MakeFixture();
};

// The share of pixels whose every channel is within the tolerance.
double matchingShare(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int tolerance,
                     std::string* firstMiss) {
  // Counts the pixels whose four channels are all within the tolerance.
  size_t good = 0;
  for (size_t i = 0; i < got.size(); i += 4) {
    bool ok = true;
    for (size_t k = 0; k < 4; ++k) ok = ok && std::abs(int(got[i + k]) - int(want[i + k])) <= tolerance;
    if (ok) {
      ++good;
    } else if (firstMiss->empty()) {
      // The coordinates assume a width of 128, the fixture's width.
      const size_t px = i / 4;
      *firstMiss = "pixel (" + std::to_string(px % 128) + ", " + std::to_string(px / 128) + "): got " +
                   std::to_string(got[i]) + "," + std::to_string(got[i + 1]) + "," +
                   std::to_string(got[i + 2]) + "," + std::to_string(got[i + 3]) + " want " +
                   std::to_string(want[i]) + "," + std::to_string(want[i + 1]) + "," +
                   std::to_string(want[i + 2]) + "," + std::to_string(want[i + 3]);
    }
  }
  // An empty image gives 0 / 0, which is NaN.
  return double(good) / double(got.size() / 4);
}

// Filters whose decisions flip at thresholds or that sample between texels.
const std::set<int> kApproximate = {kImageAlgorithmPixellatePosition,
                                    kImageAlgorithmBulgeDistortion, kImageAlgorithmCrossHatch,
                                    kImageAlgorithmHalfTone};

TEST_F(GpuFilterPixels, EveryFilterMatchesTheReference) {
  const CImageFilterInfo& table = *GetImageFilterInfo();
  for (int i = 0; i < table.GetCount(); ++i) {
    const _structAlgorithmItem& item = *table.GetItem(i);
    CImageFilter filter(item.nAlgorithm);
    const std::vector<uint8_t> got = draw(filter, 1.0f);
    const reference::Image want = reference::Apply(item, fixture);
    std::string miss;
    // Each channel may differ by at most 3.
    const double share = matchingShare(got, want.pixels, 3, &miss);
    // Threshold and resampling filters must match on 99% of the pixels; every other filter must
    // match on all of them.
    if (kApproximate.count(item.nAlgorithm)) {
      EXPECT_GE(share, 0.99) << item.strName << ", first miss at " << miss;
    } else {
      EXPECT_EQ(share, 1.0) << item.strName << ", first miss at " << miss;
    }
  }
}

TEST_F(GpuFilterPixels, HalfOpacityHalvesAndTransparentStaysTransparent) {
  const CImageFilterInfo& table = *GetImageFilterInfo();
  for (int i = 0; i < table.GetCount(); ++i) {
    const _structAlgorithmItem& item = *table.GetItem(i);
    CImageFilter filter(item.nAlgorithm);
    const std::vector<uint8_t> full = draw(filter, 1.0f);
    const std::vector<uint8_t> half = draw(filter, 0.5f);
    int worst = 0;
    for (size_t k = 0; k < full.size(); ++k) {
      // Doubling the half-opacity result should give the full one; a margin of 2 covers the
      // rounding in both draws.
      worst = std::max(worst, std::abs(2 * int(half[k]) - int(full[k])));
    }
    EXPECT_LE(worst, 2) << item.strName << ": half opacity is not half";

    if (item.nAlgorithm == kImageAlgorithmPixellatePosition ||
        item.nAlgorithm == kImageAlgorithmBulgeDistortion) {
      continue;  // they move the sample, so transparent pixels may take a neighbour's colour
    }
    int coloured = 0;
    for (size_t k = 0; k < full.size(); k += 4) {
      // A pixel counts if any channel is nonzero where the fixture's alpha is zero.
      if (fixture.pixels[k + 3] == 0 && (full[k] | full[k + 1] | full[k + 2] | full[k + 3])) ++coloured;
    }
    EXPECT_EQ(coloured, 0) << item.strName << " colours transparent pixels";
  }
}

TEST_F(GpuFilterPixels, OpacityFilterAtFullReproducesTheFixture) {
  CImageFilter filter(kImageAlgorithmOpacity);
  // Exact byte equality, with no tolerance.
  EXPECT_EQ(draw(filter, 1.0f), fixture.pixels);
}

TEST_F(GpuFilterPixels, ChangedParametersTakeEffect) {
  CImageFilter filter("Brightness");
  // Brightness -1 pushes every straight channel to 0 or below, which clamps to 0, while alpha
  // stays as it was.
  filter.SetParam(1, UniFloat(-1.0f));
  const std::vector<uint8_t> dark = draw(filter, 1.0f);
  for (size_t k = 0; k < dark.size(); k += 4) {
    ASSERT_EQ(dark[k] | dark[k + 1] | dark[k + 2], 0) << "pixel " << k / 4;
    ASSERT_EQ(dark[k + 3], fixture.pixels[k + 3]);
  }
}

}  // namespace
