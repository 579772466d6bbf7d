// Undo and redo: one user action at a time over the event log. Brush events and the inner
// events of a stroke bracket are stepped over in a loop, so a step always lands on an action.
#include <cstdio>

#include "CellBufferCache.h"
#include "Database.h"
#include "PaintCanvas.h"
#include "StoredNumbers.h"
#include "SKContextInfo.h"

namespace {

// Stored values become integers only through the checked conversion.
int asInt(float para) { return storednumbers::eventInt(para); }

void reportMissingStrokeLayer() {
  std::printf("undo for END_ONE_STROKE error\n");
  std::fflush(stdout);
}

}  // namespace

void CPaintCanvas::RefreshFor(int id) {
  CVirtualLayer* layer = Layer_Find(id);
  RefreshLayers(layer && layer == GetActiveLayer());
}

void CPaintCanvas::MoveLayerToStroke(CPaintLayer* layer, int strokeID) {
  CellVersionMap before;
  layer->GetCache()->GetCellStrokeMap(before);
  layer->MoveToStroke(m_pActiveTexture.get(), strokeID);
  if (!RefreshChangedCells(layer, before)) RefreshFor(layer->GetLayerID());
}

int CPaintCanvas::UndoStroke() {
  // The history is read from the file: with its newest steps not stored, undo would take back
  // the wrong one.
  if (m_nChangeDepth == 0 && m_pDatabase->IsOpen() && m_pDatabase->WaitQueuesEmpty() == 0)
    return DOC_ERR_NOT_STORED;
  // Layers, pictures and backgrounds brought back are this canvas's.
  const CSKCurrentCanvasScope current(this);
  const int cursorAtCall = m_nCurEventIndex;
  bool inBracket = false;
  for (bool first = true;; first = false) {
    const int none = first ? -1 : 0;
    if (m_nCurEventIndex < 3) return none;
    if (m_nEditMode == kEditRecord) {
      m_bRecord = 0;
      for (const auto& layer : m_vectorPaintLayer) layer->SetRecord(0);
    }
    m_nEditMode = kEditUndo;
    myeventinfo event;
    // Nothing found or a failed read leaves the cursor where the call found it.
    if (m_pDatabase->GetLastEventInfo(event, m_nCurEventIndex + 1, true) <= 0) {
      m_nCurEventIndex = cursorAtCall;
      return -1;
    }
    m_nCurEventIndex = event.EventIndex - 1;
    bool stepOn = false;
    const int rc = UndoEvent(event, inBracket, &stepOn);
    if (event.EventClass == kEventEndOneStroke) inBracket = true;
    if (!stepOn) return rc;
  }
}

int CPaintCanvas::RedoStroke() {
  if (m_nChangeDepth == 0 && m_pDatabase->IsOpen() && m_pDatabase->WaitQueuesEmpty() == 0)
    return DOC_ERR_NOT_STORED;
  const CSKCurrentCanvasScope current(this);
  const int cursorAtCall = m_nCurEventIndex;
  bool inBracket = false;
  for (bool first = true;; first = false) {
    const int none = first ? -1 : 0;
    if (m_nCurEventIndex <= 0 || m_nCurEventIndex >= m_nMaxEventIndex) return none;
    m_nEditMode = kEditRedo;
    myeventinfo event;
    if (m_pDatabase->GetNextEventInfo(event, m_nCurEventIndex, true) <= 0) {
      m_nCurEventIndex = cursorAtCall;
      return -1;
    }
    m_nCurEventIndex = event.EventIndex;
    bool stepOn = false;
    const int rc = RedoEvent(event, inBracket, &stepOn);
    if (event.EventClass == kEventBeginOneStroke) inBracket = true;
    if (!stepOn) return rc;
  }
}

int CPaintCanvas::UndoEvent(const myeventinfo& e, bool inBracket, bool* stepOn) {
  const int id = asInt(e.Para1);
  switch (e.EventClass) {
    case kEventCreateBrush:
    case kEventDestroyBrush:
    case kEventSetBrushParam:
    case kEventEndOneStroke:
    case kEventLayerClear:
      *stepOn = true;
      return 0;
    case kEventBeginOneStroke: {
      CPaintLayer* layer = FindRasterLayer(id);
      if (!layer) {
        reportMissingStrokeLayer();
        return -32;
      }
      MoveLayerToStroke(layer, e.StrokeID - 1);
      return 0;
    }
    case kEventSetSelectionActive:
      Layer_SetSelectionActive(asInt(e.Para2) == 0);
      return 0;
    case kEventLayerAdd:
      Layer_Delete(id);
      return 0;
    case kEventLayerCopy:
    case kEventLayerConvertType:
      Layer_Delete(asInt(e.Para2));
      return 0;
    case kEventLayerDelete:
      // The stored row comes back with its properties; the selection layer too.
      AddLayer(asInt(e.Para2), asInt(e.Para5), id, -1, 1);
      return 0;
    case kEventLayerSetActive:
      if (asInt(e.Para2) != -1) Layer_SetActive(asInt(e.Para2));
      return 0;
    case kEventLayerChangeOrder:
      Layer_ChangeOrder(id, asInt(e.Para3));
      return 0;
    case kEventLayerSetVisible:
      Layer_SetVisible(id, asInt(e.Para2) == 0);
      return 0;
    case kEventLayerSetOffset:
      Layer_SetOffset(id, asInt(e.Para4), asInt(e.Para5));
      RefreshFor(id);
      *stepOn = inBracket;
      return 0;
    case kEventLayerSetAlpha:
      Layer_SetAlpha(id, asInt(e.Para3), 1);
      return 0;
    case kEventLayerAddSelection:
      Layer_Delete(id);
      return 0;
    case kEventTextSetFont:
    case kEventTextSetText:
    case kEventTextSetFormat:
      Text_SetLogged(e.EventClass, id, e.FileNameFrom, e.Para4, e.Para5);
      RefreshFor(id);
      return 0;
    case kEventLayerSetFilters:
      if (CVirtualLayer* layer = Layer_Find(id)) layer->ApplyFilterChainString(e.FileNameFrom);
      RefreshFor(id);
      return 0;
    case kEventBackgroundLegacy:
      SetBackground(e.FileName, e.Para1 != 0.0f, e.Para2 != 0.0f, 1);
      return 0;
    case kEventSetBackground:
      // The first picture of a document was logged with no old name: undoing it shows none.
      m_pMovingBackgroundTexture->SetBackground(e.FileNameFrom.empty() ? "null" : e.FileNameFrom,
                                                e.Para5 != 0.0f, e.Para6 != 0.0f);
      return 0;
    case kEventSetBackgroundRatio:
      // Committed too, so that the next logged change records the ratio shown before it.
      m_pMovingBackgroundTexture->SetRatio(e.Para3);
      m_pMovingBackgroundTexture->SetCommittedRatio(e.Para3);
      return 0;
    case kEventPlugin:
      m_plugins.Dispatch(CPluginRegistry::Step::kUndo, e);
      return 0;
    default:
      return 0;
  }
}

int CPaintCanvas::RedoEvent(const myeventinfo& e, bool inBracket, bool* stepOn) {
  const int id = asInt(e.Para1);
  switch (e.EventClass) {
    case kEventCreateBrush:
    case kEventDestroyBrush:
    case kEventSetBrushParam:
    case kEventBeginOneStroke:
    case kEventLayerClear:
      *stepOn = true;
      return 0;
    case kEventEndOneStroke: {
      CPaintLayer* layer = FindRasterLayer(id);
      if (!layer) {
        reportMissingStrokeLayer();
        return -10;
      }
      MoveLayerToStroke(layer, e.StrokeID);
      return 0;
    }
    case kEventSetSelectionActive:
      Layer_SetSelectionActive(asInt(e.Para2) != 0);
      return 0;
    case kEventLayerAdd: {
      // The layer comes back with the bounds its stored row kept, the size of an image layer's
      // picture; the redo of its stroke then rebuilds the picture.
      sk_layer_info stored;
      const bool kept = m_pDatabase->ReadStoredLayerRow(id, stored) == 0;
      if (Layer_Add(asInt(e.Para2), asInt(e.Para3), id, e.StrokeID - 1, -1) == id && kept &&
          (stored.nWidth != 0 || stored.nHeight != 0))
        Layer_SetBounds(id, stored.nLeft, stored.nTop, stored.nWidth, stored.nHeight);
      return 0;
    }
    case kEventLayerSetBounds:
      Layer_SetBounds(id, asInt(e.Para2), asInt(e.Para3), asInt(e.Para4), asInt(e.Para5));
      return 0;
    case kEventLayerCopy:
      Layer_Copy(id, asInt(e.Para2), e.StrokeID);
      return 0;
    case kEventLayerDelete:
      Layer_Delete(id);
      return 0;
    case kEventLayerSetActive:
      Layer_SetActive(id);
      return 0;
    case kEventLayerChangeOrder:
      Layer_ChangeOrder(id, asInt(e.Para2));
      return 0;
    case kEventLayerSetVisible:
      Layer_SetVisible(id, asInt(e.Para2) != 0);
      return 0;
    case kEventLayerSetOffset:
      Layer_SetOffset(id, asInt(e.Para2), asInt(e.Para3));
      RefreshFor(id);
      *stepOn = inBracket;
      return 0;
    case kEventLayerSetAlpha:
      Layer_SetAlpha(id, asInt(e.Para2), 1);
      return 0;
    case kEventLayerConvertType:
      Layer_ConvertType(id, asInt(e.Para3), asInt(e.Para2), e.StrokeID);
      return 0;
    case kEventLayerAddSelection:
      Layer_AddSelection(e.StrokeID - 1);
      return 0;
    case kEventTextSetFont:
    case kEventTextSetText:
    case kEventTextSetFormat:
      Text_SetLogged(e.EventClass, id, e.FileName, e.Para2, e.Para3);
      RefreshFor(id);
      return 0;
    case kEventLayerSetFilters:
      if (CVirtualLayer* layer = Layer_Find(id)) layer->ApplyFilterChainString(e.FileName);
      RefreshFor(id);
      return 0;
    case kEventSetBackground:
      m_pMovingBackgroundTexture->SetBackground(e.FileName, e.Para2 != 0.0f, e.Para3 != 0.0f);
      return 0;
    case kEventSetBackgroundRatio:
      m_pMovingBackgroundTexture->SetRatio(e.Para2);
      m_pMovingBackgroundTexture->SetCommittedRatio(e.Para2);
      return 0;
    case kEventPlugin:
      m_plugins.Dispatch(CPluginRegistry::Step::kRedo, e);
      return 0;
    default:
      return 0;
  }
}
