#pragma once
// The base of every layer of a painting document: the layer's row as the document stores it,
// the view rectangles of its loaded content, its thumbnail, its chain of image filters, the
// preview offset and transform, and the refresh state the canvas's display loop polls. Drawing
// thread only, but for the refresh state, which a loader thread writes too.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "AffineTransform.h"
#include "DocumentRecords.h"
#include "ImageFilterInfo.h"

class CDatabase;
class CDisplayTexture;
class CImageFilter;

// A rectangle of whole pixels: canvas or layer space as the operation says.
struct LayerRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  bool operator==(const LayerRect&) const = default;
};

// Reports a layer's loader events to its canvas: (layer id, code a, code b, context).
using LAYER_EVENT_FUNC = void (*)(int layerID, int codeA, int codeB, void* context);

enum : int {
  kLayerStateReset = 0,
  kLayerStateLoading = 1,
  kLayerStateDone = 4,
  kLayerLoadApplied = 5,  // UpdateInfoToTexture's result on the call that ends a load
};

inline constexpr int kThumbnailSize = 256;
inline constexpr int kFilterChainEventClass = 70;

class CVirtualLayer {
 public:
  CVirtualLayer(CDatabase* database, const sk_layer_info& info, int viewX, int viewY, int viewW,
                int viewH, LAYER_EVENT_FUNC eventFunc, void* context);
  virtual ~CVirtualLayer();
  CVirtualLayer(const CVirtualLayer&) = delete;
  CVirtualLayer& operator=(const CVirtualLayer&) = delete;

  // Canvas space.
  virtual LayerRect GetBoundRect() = 0;
  virtual int SetRecord(int flag);
  virtual int Clear(CDisplayTexture* display, int strokeID) = 0;
  virtual LayerRect GetViewRect();
  virtual int SetViewRect(int x, int y, int w, int h);
  virtual int GetLayerID() { return m_nLayerID; }
  virtual int SetActive(int flag);
  virtual int IsActive() { return m_bActive.load(); }
  virtual int SetOrder(double order);
  virtual double GetOrder() { return m_dOrder; }
  virtual int SetVisible(int flag);
  virtual int IsVisible() { return m_bVisible; }
  virtual int SetAlpha(int value, int commit);
  virtual int GetAlpha() { return m_nAlpha; }
  virtual int GetCommittedAlpha() { return m_nCommittedAlpha; }
  virtual int SetMethod(int method);
  virtual int GetMethod() { return m_nMethod; }
  virtual int SetOffset(int x, int y);
  virtual int GetOffset(int* x, int* y);
  virtual int GetThumbnailSize(int* w, int* h);
  // 256 × 256 × 4 bytes, rows as the texture read-back gives them.
  virtual int GetThumbnail(std::uint8_t* dest);
  virtual int ResetState();
  virtual int StartRefresh();
  // The same refresh with its cells read on the calling thread before it returns, for a caller
  // that waits for the load anyway.
  virtual int StartRefreshOnCaller() { return StartRefresh(); }
  // Applies what a refresh has brought: the state, 5 on the call that ends a load, or -1.
  virtual int UpdateInfoToTexture(CDisplayTexture* display);
  // False when the last UpdateInfoToTexture left the display as it found it.
  virtual bool LastUpdateDrew() const { return true; }
  virtual int RequestStopLoader() { return 0; }
  virtual int StopLoader() { return 0; }
  virtual int WaitRefreshDone(CDisplayTexture*) { return 0; }
  virtual int LoaderThreadProc() { return 0; }
  virtual int GetState() { return m_nState.load(); }
  virtual int GetLayerType() { return m_nLayerType; }
  virtual LayerRect GetBounds();
  virtual int SetBounds(int left, int top, int width, int height);
  virtual int ApplyTransform(CDisplayTexture*, const AFFINE_TRANSFORM&, int) { return 0; }

  int WriteLayerInfo();
  // The layer's stored properties with its live alpha, to be put back, without writing a row, when
  // a change of the document is taken back.
  struct Properties {
    sk_layer_info row;
    int committedAlpha = 0;
  };
  Properties GetProperties() const;
  void RestoreProperties(const Properties& properties);

  // The filter chain.
  int GetFilterCount() const { return static_cast<int>(m_vectorFilters.size()); }
  int AddFilter(std::string_view algorithmName);
  int RemoveFilter(int index);
  std::string GetFilterName(int index) const;
  int SetFilterParam(int filterIndex, int paramIndex, const UNI_VALUE& value, int commit);
  UNI_VALUE GetFilterParam(int filterIndex, int paramIndex) const;
  std::string GetFilterChainString() const { return m_strFilterChain; }
  // Brings the chain in line with a logged chain that differs from it by at most one filter.
  int ApplyFilterChainString(std::string_view chain);
  // The first filter, through which the layer is drawn; null when the chain is empty.
  CImageFilter* GetFirstFilter() const;

  int SetPreviewOffset(int x, int y);
  int GetPreviewOffset(int* x, int* y) const;
  int SetPreviewTransform(const AFFINE_TRANSFORM& transform);
  int GetPreviewTransform(AFFINE_TRANSFORM* transform) const;
  int ClearPreviewTransform();
  int SetSelectionLayer(CVirtualLayer* selection);

  CDisplayTexture* GetThumbnailTexture() const { return m_pThumbnail.get(); }
  LayerRect GetRequestedViewRect() const;
  int GetRecord() const { return m_bRecord; }

 protected:
  void SetState(int state) { m_nState.store(state); }
  void SetLoadedViewRect(const LayerRect& rect);
  void Notify(int codeA, int codeB);
  void ReserialiseChain();

  CDatabase* m_pDatabase;
  int m_nLayerID;
  int m_nLayerType;
  double m_dOrder;
  int m_bVisible;
  int m_nAlpha;
  int m_nCommittedAlpha;
  int m_nMethod;
  std::atomic<int> m_bActive;
  int m_nOffsetX;
  int m_nOffsetY;
  int m_nLeft;
  int m_nTop;
  int m_nWidth;
  int m_nHeight;
  int m_bRecord = 1;
  std::unique_ptr<CDisplayTexture> m_pThumbnail;
  LayerRect m_rectLoadedView;
  LayerRect m_rectRequestedView;
  LAYER_EVENT_FUNC m_pEventFunc;
  void* m_pContext;
  std::atomic<int> m_nState{kLayerStateDone};
  std::vector<std::unique_ptr<CImageFilter>> m_vectorFilters;
  std::string m_strFilterChain;
  bool m_bPreviewOffset = false;
  float m_fPreviewOffsetX = 0.0f;
  float m_fPreviewOffsetY = 0.0f;
  bool m_bPreviewTransform = false;
  AFFINE_TRANSFORM m_previewTransform{1, 0, 0, 1, 0, 0};
  CVirtualLayer* m_pSelectionLayer = nullptr;

 private:
  // The view rectangles cross to the loader thread, which reads the requested one at its start.
  mutable std::mutex m_mutexView;
};
