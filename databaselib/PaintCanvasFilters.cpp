// A layer's filter chain changed through the canvas, logged with the chain strings before and
// after, and the display-only previews of a layer being moved or transformed.
#include "Database.h"
#include "PaintCanvas.h"

namespace {

// A layer whose chain never changed holds no chain string: its chain is the empty one, which
// undo must be able to restore.
std::string ChainOf(const CVirtualLayer& layer) {
  const std::string chain = layer.GetFilterChainString();
  return chain.empty() ? CDatabase::SerialStringVariable({}) : chain;
}

}  // namespace

template <typename Change>
int CPaintCanvas::ChangeFilterChain(int id, bool log, Change change) {
  CVirtualLayer* layer = Layer_Find(id);
  if (!layer) return -1;
  const std::string before = ChainOf(*layer);
  const int result = change(*layer);
  if (result == 0 && log) {
    LogEvent(kEventLayerSetFilters, {float(id)}, ChainOf(*layer), before);
  }
  return result;
}

int CPaintCanvas::Layer_GetFilterCount(int id) const {
  CVirtualLayer* layer = Layer_Find(id);
  return layer ? layer->GetFilterCount() : -1;
}

int CPaintCanvas::Layer_AddFilter(int id, const std::string& name) {
  return ChangeFilterChain(id, true, [&](CVirtualLayer& layer) { return layer.AddFilter(name); });
}

int CPaintCanvas::Layer_RemoveFilter(int id, int index) {
  return ChangeFilterChain(id, true, [&](CVirtualLayer& layer) { return layer.RemoveFilter(index); });
}

int CPaintCanvas::Layer_SetFilterParam(int id, int index, int parameter, const UNI_VALUE& value,
                                       int record) {
  // The record flag commits the chain string too: the logged old chain is the one before a
  // slider drag began.
  return ChangeFilterChain(id, record == 1, [&](CVirtualLayer& layer) {
    return layer.SetFilterParam(index, parameter, value, record);
  });
}

int CPaintCanvas::Layer_ApplyFilterChain(int id, const std::string& chain) {
  return ChangeFilterChain(
      id, true, [&](CVirtualLayer& layer) { return layer.ApplyFilterChainString(chain); });
}

std::string CPaintCanvas::Layer_GetFilterName(int id, int index) const {
  CVirtualLayer* layer = Layer_Find(id);
  return layer ? layer->GetFilterName(index) : std::string();
}

UNI_VALUE CPaintCanvas::Layer_GetFilterParam(int id, int index, int parameter) const {
  CVirtualLayer* layer = Layer_Find(id);
  if (!layer) return UniInt(-1);
  return layer->GetFilterParam(index, parameter);
}

std::string CPaintCanvas::Layer_GetFilterChain(int id) const {
  CVirtualLayer* layer = Layer_Find(id);
  return layer ? layer->GetFilterChainString() : std::string();
}

int CPaintCanvas::Layer_SetMoveOffset(int id, int x, int y) {
  CVirtualLayer* layer = Layer_Find(id);
  return layer ? layer->SetPreviewOffset(x, y) : -1;
}

int CPaintCanvas::Layer_SetPreviewTransform(int id, const AFFINE_TRANSFORM& transform) {
  CVirtualLayer* layer = Layer_Find(id);
  return layer ? layer->SetPreviewTransform(transform) : -1;
}

int CPaintCanvas::Layer_GetPreviewTransform(int id, AFFINE_TRANSFORM* transform) const {
  CVirtualLayer* layer = Layer_Find(id);
  return layer ? layer->GetPreviewTransform(transform) : -1;
}

int CPaintCanvas::Layer_ClearPreviewTransform(int id) {
  CVirtualLayer* layer = Layer_Find(id);
  return layer ? layer->ClearPreviewTransform() : -1;
}
