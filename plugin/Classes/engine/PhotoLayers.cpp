// The layers of an imported photo, laid in by logged steps that are taken back by undo when one
// of them fails.
#include "PhotoLayers.h"

#include <algorithm>

namespace {

constexpr int kPaintLayerAlpha = 200;
// A picture's import logs its layer, offset and bounds and a stroke of its pixels: five undo steps
// take it back. The bound keeps a layer that would not go from undoing the user's own work.
constexpr int kMaxUndosOfOneAdd = 8;

}  // namespace

std::vector<PhotoLayers::Layer> PhotoLayers::layers() const {
  std::vector<Layer> list;
  const int count = Doc_Layer_GetCount(m_doc);
  for (int order = 0; order < count; ++order) {
    const int id = Doc_Layer_GetIDByOrder(m_doc, order);
    list.push_back({id, Doc_Layer_IsVisible(m_doc, id)});
  }
  return list;
}

bool PhotoLayers::exists(int id) const { return id >= 0 && Doc_Layer_GetType(m_doc, id) >= 0; }

bool PhotoLayers::record(Kind kind, int layer, int result, bool tookEffect) {
  if (tookEffect) m_steps.push_back({kind, layer});
  return result >= 0 && tookEffect;
}

template <typename Add>
bool PhotoLayers::addLayer(Add&& add, int& id) {
  const std::vector<Layer> was = layers();
  const int result = add();
  // The library keeps a layer it made when a later part of the add fails (the image's pixels).
  id = -1;
  for (const Layer& layer : layers())
    if (std::none_of(was.begin(), was.end(), [&](const Layer& old) { return old.id == layer.id; })) id = layer.id;
  return record(Kind::Add, id, result, id >= 0);
}

PhotoLayers::Result PhotoLayers::replace(const std::uint8_t* rgba, int width, int height, int left, int top,
                                         Ids& ids) {
  m_before = layers();
  m_activeBefore = Doc_Layer_GetActive(m_doc);
  m_steps.clear();
  ids = {};
  const bool replaced = [&] {
    if (!m_before.empty()) {
      // A deletion makes the layer below it active. With the top layer active first, undoing the
      // deletions hands the active layer back up, and undoing this step returns it where it was.
      const int topLayer = m_before.back().id;
      if (m_activeBefore != topLayer) {
        const int result = Doc_Layer_SetActive(m_doc, topLayer);
        if (!record(Kind::Activate, topLayer, result, Doc_Layer_GetActive(m_doc) == topLayer)) return false;
      }
      for (std::size_t count = m_before.size(); count > 1; --count) {
        const int id = m_before[count - 1].id;
        const int result = Doc_Layer_Delete(m_doc, id, 0);
        if (!record(Kind::Delete, id, result, !exists(id))) return false;
      }
      const Layer bottom = m_before.front();
      if (bottom.visible) {
        const int result = Doc_Layer_SetVisible(m_doc, bottom.id, 0);
        if (!record(Kind::Hide, bottom.id, result, !Doc_Layer_IsVisible(m_doc, bottom.id))) return false;
      }
    }
    if (!addLayer([&] {
          return Doc_Layer_AddImage(m_doc, DOC_LAYER_IMAGE, Doc_Layer_GetCount(m_doc), rgba, width, height, left, top);
        }, ids.image))
      return false;
    for (int* paint : {&ids.level, &ids.scribble}) {
      if (!addLayer([&] { return Doc_Layer_AddPaint(m_doc, Doc_Layer_GetCount(m_doc)); }, *paint)) return false;
      // Not logged: the alpha is part of the layer the add made.
      Doc_Layer_SetAlpha(m_doc, *paint, kPaintLayerAlpha, 0);
    }
    return true;
  }();
  if (replaced) return Result::Replaced;
  ids = {};
  return rollBack() ? Result::Refused : Result::Broken;
}

bool PhotoLayers::rollBack() {
  bool undone = true;
  for (; undone && !m_steps.empty(); m_steps.pop_back()) undone = undoStep(m_steps.back());
  // Recording again drops the undone steps from the history; the layer that is active already
  // logs nothing.
  Doc_Layer_SetActive(m_doc, m_activeBefore);
  return undone && layers() == m_before && Doc_Layer_GetActive(m_doc) == m_activeBefore;
}

bool PhotoLayers::undoStep(const Step& step) {
  switch (step.kind) {
    case Kind::Add:
      for (int undos = 0; undos < kMaxUndosOfOneAdd && exists(step.layer); ++undos)
        if (Doc_UndoStroke(m_doc) < 0) return false;
      return !exists(step.layer);
    case Kind::Delete:
      return Doc_UndoStroke(m_doc) >= 0 && exists(step.layer);
    case Kind::Hide:
      return Doc_UndoStroke(m_doc) >= 0 && Doc_Layer_IsVisible(m_doc, step.layer);
    case Kind::Activate:
      return Doc_UndoStroke(m_doc) >= 0 && Doc_Layer_GetActive(m_doc) == m_activeBefore;
  }
  return false;
}
