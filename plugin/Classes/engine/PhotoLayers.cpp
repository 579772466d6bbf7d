// The layers of an imported photo, laid in by logged steps of one document change.
#include "PhotoLayers.h"

#include <algorithm>

namespace {

constexpr int kPaintLayerAlpha = 200;

}  // namespace

std::vector<int> PhotoLayers::layers() const {
  std::vector<int> list;
  const int count = Doc_Layer_GetCount(m_doc);
  for (int order = 0; order < count; ++order) list.push_back(Doc_Layer_GetIDByOrder(m_doc, order));
  return list;
}

bool PhotoLayers::exists(int id) const { return id >= 0 && Doc_Layer_GetType(m_doc, id) >= 0; }

template <typename Add>
bool PhotoLayers::addLayer(Add&& add, int& id) {
  const std::vector<int> was = layers();
  const int result = add();
  // The library keeps a layer it made when a later part of the add fails (the image's pixels).
  id = -1;
  for (int layer : layers())
    if (std::find(was.begin(), was.end(), layer) == was.end()) id = layer;
  return result >= 0 && id >= 0;
}

bool PhotoLayers::replace(const std::uint8_t* rgba, int width, int height, int left, int top, Ids& ids) {
  ids = {};
  const std::vector<int> before = layers();
  if (!before.empty()) {
    for (std::size_t count = before.size(); count > 1; --count) {
      const int id = before[count - 1];
      if (Doc_Layer_Delete(m_doc, id, 0) < 0 || exists(id)) return false;
    }
    const int bottom = before.front();
    if (Doc_Layer_IsVisible(m_doc, bottom) && (Doc_Layer_SetVisible(m_doc, bottom, 0) < 0 || Doc_Layer_IsVisible(m_doc, bottom)))
      return false;
  }
  if (!addLayer([&] { return Doc_Layer_AddImage(m_doc, DOC_LAYER_IMAGE, Doc_Layer_GetCount(m_doc), rgba, width, height, left, top); },
                ids.image))
    return false;
  for (int* paint : {&ids.level, &ids.scribble}) {
    if (!addLayer([&] { return Doc_Layer_AddPaint(m_doc, Doc_Layer_GetCount(m_doc)); }, *paint)) return false;
    // Not logged: the alpha is part of the layer the add made.
    Doc_Layer_SetAlpha(m_doc, *paint, kPaintLayerAlpha, 0);
  }
  return true;
}
