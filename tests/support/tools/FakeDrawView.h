#pragma once
// A stand-in for the document view: every call is logged as a line ("setLayerAlpha 128 1"), the
// text format is kept in `format`, and the answers come from the public members a test sets.

#include <string>
#include <vector>

#include "DrawViewServices.h"

namespace tooltest {

class FakeDrawView : public tools::DrawViewServices {
 public:
  FakeDrawView();

  void selectBrush(const std::string& name) override;
  void setBrushSetting(int setting, float value) override;

  int getLayerCount() override;
  int getActiveLayerOrder() override;
  void addLayer() override;
  void addTextLayer() override;
  void deleteLayer() override;
  void clearLayer() override;
  bool setAutoSelection(bool on) override;
  int setLayerMoveOffset(int dx, int dy) override;
  void setLayerOffset(int x, int y) override;
  void setLayerAlpha(int alpha, bool commit) override;
  int getLayerAlpha() override;
  void setLayerRowSize(scene::Size size) override;
  tools::IntRect getCanvasViewRect() override;
  tools::IntRect getCanvasBoundRect() override;
  int setColor(int red, int green, int blue) override;

  void setBackgroundImage(const std::string& name, bool record, bool refresh) override;
  void setBackgroundZoom(float zoom, bool commit) override;
  float getBackgroundZoom() override;

  TEXT_DRAWING_FORMAT getTextDrawingFormat(int layer) override;
  int setTextDrawingFormat(const TEXT_DRAWING_FORMAT& format, bool record) override;
  int setTextFromEditBox(const std::string& text) override;
  void onTextEditEnded() override;
  void setTextRenderFlag(int flag) override;
  void postTextState(int layer) override;
  void postDefaultTextState() override;
  void postBezierPathPoints(int layer) override;

  void selectImageFilter(const std::string& name) override;
  int setImageFilterParams(int parameter, UNI_VALUE value, bool record) override;
  void postImageFilterBar() override;

  void zoomInStep() override;
  void zoomOutStep() override;

  void setTransformMode(bool on) override;
  void rotateTransform(float degrees, bool commit) override;
  void applyTransform() override;

  std::vector<std::string> calls;
  TEXT_DRAWING_FORMAT format{};
  int layerCount = 1, activeLayerOrder = 0, layerAlpha = 255, moveOffsetResult = 0;
  float backgroundZoom = 1;
  tools::IntRect viewRect{0, 0, 2048, 2048}, boundRect{0, 0, 0, 0};
  // The last value setImageFilterParams took, whole: a colour is packed in its first word.
  UNI_VALUE lastFilterValue{};

 private:
  void log(std::string line) { calls.push_back(std::move(line)); }
};

}  // namespace tooltest
