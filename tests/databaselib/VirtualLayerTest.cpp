// The layer base: its row in the document, previews, and the filter chain brought in line with
// logged chains.

#include "DisplayTexture.h"
#include "ImageFilter.h"
#include "LayerGLTest.h"
#include "VirtualLayer.h"

namespace {

// The smallest concrete layer: an empty bound rect and a Clear that returns -1. Everything tested
// here is therefore the base class's own behaviour.
class BareLayer : public CVirtualLayer {
 public:
  using CVirtualLayer::CVirtualLayer;
  LayerRect GetBoundRect() override { return {}; }
  int Clear(CDisplayTexture*, int) override { return -1; }
};

// Filter names in chain order.
std::vector<std::string> namesOf(const CVirtualLayer& layer) {
  std::vector<std::string> names;
  for (int i = 0; i < layer.GetFilterCount(); ++i) names.push_back(layer.GetFilterName(i));
  return names;
}

// Serializes the given algorithms, each with its default item from the filter info. The second
// parameter of every Brightness item is set to brightness. The result is compared with strings a
// layer gives or applies.
std::string chainOf(std::initializer_list<ENUM_IMAGE_ALGORITHM> algorithms, float brightness = 0) {
  std::vector<_structAlgorithmItem> items;
  for (ENUM_IMAGE_ALGORITHM a : algorithms) {
    _structAlgorithmItem item;
    GetImageFilterInfo()->GetAlogorithmItem(a, item);
    if (a == kImageAlgorithmBrightness) item.vectorParam[1].value = UniFloat(brightness);
    items.push_back(item);
  }
  return CDatabase::SerialStringVariable(items);
}

class VirtualLayer : public LayerGL {
 protected:
  // Each call builds a fresh layer over row 4 of db, so the layer reads whatever has been logged
  // for that row by then.
  std::unique_ptr<BareLayer> makeLayer() {
    return std::make_unique<BareLayer>(&db, layerfix::LayerRow(4, 0, true), 0, 0, 64, 64, nullptr,
                                       nullptr);
  }
};

TEST_F(VirtualLayer, ConstructedWithTheNewestLoggedChain) {
  EXPECT_EQ(makeLayer()->GetFilterChainString(), "");
  EXPECT_EQ(makeLayer()->GetFilterCount(), 0);
  for (const std::string& chain : {chainOf({kImageAlgorithmNegative}),
                                   chainOf({kImageAlgorithmGrayscale, kImageAlgorithmBrightness}, 0.25f)}) {
    myeventinfo event;
    // Each event takes the next index, so the second chain is the newest.
    event.EventIndex = db.GetMaxEventIndex() + 1;
    event.EventClass = kFilterChainEventClass;
    event.Para1 = 4;
    event.FileName = chain;
    db.AddEvent(event);
  }
  // The events must be readable before the layer is constructed. The layer then takes only the
  // newest chain, Grayscale then Brightness at 0.25.
  db.WaitQueuesEmpty();
  auto layer = makeLayer();
  ASSERT_EQ(layer->GetFilterCount(), 2);
  EXPECT_EQ(layer->GetFilterChainString(),
            chainOf({kImageAlgorithmGrayscale, kImageAlgorithmBrightness}, 0.25f));
  EXPECT_EQ(layer->GetFilterParam(1, 1).fValue, 0.25f);
}

TEST_F(VirtualLayer, ApplyingALoggedChainChangesAtMostOneFilter) {
  auto layer = makeLayer();
  for (const char* name : {"Negative", "Grayscale", "Brightness"}) ASSERT_EQ(layer->AddFilter(name), 0);
  const auto start = namesOf(*layer);

  // One fewer, the middle one missing: the middle one goes.
  layer->ApplyFilterChainString(chainOf({kImageAlgorithmNegative, kImageAlgorithmBrightness}));
  EXPECT_EQ(namesOf(*layer), (std::vector<std::string>{start[0], start[2]}));
  // One more: inserted where the chains first differ.
  layer->ApplyFilterChainString(
      chainOf({kImageAlgorithmNegative, kImageAlgorithmGrayscale, kImageAlgorithmBrightness}));
  EXPECT_EQ(namesOf(*layer), start);
  // Same count, other algorithms: only parameter values move.
  layer->ApplyFilterChainString(
      chainOf({kImageAlgorithmBrightness, kImageAlgorithmBrightness, kImageAlgorithmBrightness}, 0.5f));
  EXPECT_EQ(namesOf(*layer), start);
  // All three items in that chain are Brightness at 0.5; filter 2 keeps its name, and its
  // parameter 1 takes 0.5.
  EXPECT_EQ(layer->GetFilterParam(2, 1).fValue, 0.5f);
  // A string that does not decode leaves the chain as it is.
  const std::string before = layer->GetFilterChainString();
  layer->ApplyFilterChainString("FiltersCount=1 nAlgorithm=9999 Name=X Type=0 ParamsCount=0 ");
  EXPECT_EQ(namesOf(*layer), start);
  EXPECT_EQ(layer->GetFilterChainString(), before);

  // Indices -1 and 3 fall outside a three-filter chain. Removing returns -1, the name is empty and
  // setting a parameter returns -1. An unknown filter name also leaves the count at 3.
  for (int index : {-1, 3}) {
    EXPECT_EQ(layer->RemoveFilter(index), -1);
    EXPECT_EQ(layer->GetFilterName(index), "");
    EXPECT_EQ(layer->SetFilterParam(index, 1, UniFloat(1), 1), -1);
  }
  EXPECT_EQ(layer->AddFilter("NoSuchFilter"), -1);
  EXPECT_EQ(layer->GetFilterCount(), 3);
}

// SetAlpha with 1 writes the row at once, and the preview with 0 does not. The committed alpha
// stays 200 until the next committed change, SetVisible here, writes the row, which then carries
// the current alpha 128.
TEST_F(VirtualLayer, RowFollowsCommittedChangesAndPreviewsEnd) {
  auto layer = makeLayer();
  layer->SetAlpha(200, 1);
  layer->SetAlpha(128, 0);
  std::vector<sk_layer_info> rows;
  db.ReadLayerInfo(4, rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].nAlpha, 200);
  EXPECT_EQ(layer->GetCommittedAlpha(), 200);
  layer->SetVisible(0x100);  // only the low byte counts
  rows.clear();
  db.ReadLayerInfo(4, rows);
  EXPECT_EQ(rows[0].nAlpha, 128);
  // The low byte of 0x100 is 0, so the row records the layer as hidden.
  EXPECT_EQ(rows[0].bVisible, 0);

  int x = 0, y = 0;
  // The preview offset reads back until SetOffset; after that, GetPreviewOffset returns -1.
  layer->SetPreviewOffset(5, -6);
  ASSERT_EQ(layer->GetPreviewOffset(&x, &y), 0);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(5, -6));
  layer->SetOffset(1, 2);
  EXPECT_EQ(layer->GetPreviewOffset(&x, &y), -1);
}

}  // namespace
