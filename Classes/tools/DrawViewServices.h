#pragma once
// The document view's operations that the panels and bars call, by the view's own names. The
// shell's DrawView implements this, so the tools never include the shell. The layer panel's
// table uses the view as its data source and delegate through CITableViewDataSource and
// CITableViewDelegate; those stay on the view's side. Main thread only.

#include <string>

#include "docapi.h"
#include "Geometry.h"

namespace tools {

// Brush choice and settings, for the brush and eraser bars. Setting kinds: 0 opaque, 3 radius,
// 4 hardness, 5 pressure.
class BrushDelegate {
 public:
  virtual ~BrushDelegate() = default;
  virtual void selectBrush(const std::string& name) = 0;
  virtual void setBrushSetting(int setting, float value) = 0;
};

struct IntRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class DrawViewServices : public BrushDelegate {
 public:
  // Layers.
  virtual int getLayerCount() = 0;
  virtual int getActiveLayerOrder() = 0;
  virtual void addLayer() = 0;
  virtual void addTextLayer() = 0;
  virtual void deleteLayer() = 0;
  virtual void clearLayer() = 0;
  virtual bool setAutoSelection(bool on) = 0;
  virtual int setLayerMoveOffset(int dx, int dy) = 0;
  virtual void setLayerOffset(int x, int y) = 0;
  virtual void setLayerAlpha(int alpha, bool commit) = 0;
  virtual int getLayerAlpha() = 0;
  virtual void setLayerRowSize(scene::Size size) = 0;
  virtual IntRect getCanvasViewRect() = 0;
  virtual IntRect getCanvasBoundRect() = 0;
  virtual int setColor(int red, int green, int blue) = 0;

  // Background.
  virtual void setBackgroundImage(const std::string& name, bool record, bool refresh) = 0;
  virtual void setBackgroundZoom(float zoom, bool commit) = 0;
  virtual float getBackgroundZoom() = 0;

  // Text; layer -1 is the active layer.
  virtual TEXT_DRAWING_FORMAT getTextDrawingFormat(int layer) = 0;
  virtual int setTextDrawingFormat(const TEXT_DRAWING_FORMAT& format, bool record) = 0;
  virtual int setTextFromEditBox(const std::string& text) = 0;
  virtual void onTextEditEnded() = 0;
  virtual void setTextRenderFlag(int flag) = 0;
  virtual void postTextState(int layer) = 0;
  virtual void postDefaultTextState() = 0;
  virtual void postBezierPathPoints(int layer) = 0;

  // Image filters of the active layer.
  virtual void selectImageFilter(const std::string& name) = 0;
  virtual int setImageFilterParams(int parameter, UNI_VALUE value, bool record) = 0;
  virtual void postImageFilterBar() = 0;

  // Zoom.
  virtual void zoomInStep() = 0;
  virtual void zoomOutStep() = 0;

  // The transform quad around the active layer.
  virtual void setTransformMode(bool on) = 0;
  virtual void rotateTransform(float degrees, bool commit) = 0;
  virtual void applyTransform() = 0;
};

}  // namespace tools
