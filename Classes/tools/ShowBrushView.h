#pragma once
// The favourite-brush selector's preview strip: a small painting document of its own, in which the
// chosen brush draws a sine stroke across the strip, one point every 0.05 s. Blur brushes ("Blur_"
// in the name) get a green and blue band under the stroke to smear. Every document call goes
// through a DocCalls table (the library's own functions unless a test hands in others). The
// preview uses the brush package the document view has open; it neither opens nor closes it.
//
// The document is made on the first layout, in the host's temporary folder, and destroyed with
// the view; its file stays until that folder goes. Main thread only, inside the frame's GL scope.

#include <string>

#include "DocCalls.h"
#include "Geometry.h"
#include "Layer.h"

namespace tools {

class ShowBrushView : public scene::Layer {
 public:
  static constexpr float kInterval = 0.05f;
  static constexpr int kStepGrowth = 20;
  static constexpr int kCanvasSize = 1024;

  static ShowBrushView* create(const DocCalls& calls = DocCalls{});
  ~ShowBrushView() override;

  // Lays out, then makes the document on the first call only.
  void setContentSize(scene::Size size) override;
  void createCanvas();
  // The bare brush name, without ".bru".
  void showBrush(const std::string& name);
  void drawNextPoint(float elapsed);
  void draw() override;

  // The canvas point of step t, as the stroke draws it.
  void strokePoint(int t, int& x, int& y) const;
  // The canvas region the strip shows, in canvas pixels.
  struct Region {
    float x0, y0, x1, y1;
  };
  Region sourceRegion() const;
  bool isStroking() const;

  CANVAS_HANDLE document() const { return m_document; }
  CR_HBRUSH brush() const { return m_brush; }
  int step() const { return m_step; }
  int scale() const { return m_scale; }
  const std::string& documentPath() const { return m_path; }

 protected:
  explicit ShowBrushView(const DocCalls& calls);

 private:
  void endStroke();

  DocCalls m_calls;
  CANVAS_HANDLE m_document = nullptr;
  CR_HBRUSH m_brush = nullptr;
  int m_step = 0;
  int m_scale = 2;
  bool m_stroking = false;
  std::string m_path;
};

}  // namespace tools
