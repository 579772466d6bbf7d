#include "DrawView.h"

DrawView* DrawView::create() {
  auto* view = new DrawView;
  if (!view->init()) {
    view->release();
    return nullptr;
  }
  return view;
}

bool DrawView::init() { return scene::Layer::init(); }

// No canvas is made yet: every canvas operation below does nothing.

void DrawView::newImage() {}
void DrawView::openDocument(const char*) {}
void DrawView::openDocumentWithViewRect(const char*, int, int, int, int) {}
void DrawView::importImage(const char*, bool) {}
void DrawView::setBackgroundImage(const char*, int, int) {}
void DrawView::exportAll(std::uint8_t*, int*, int*, std::string*) {}

void DrawView::canvasZoomLeft() {}
void DrawView::canvasZoomRight() {}
void DrawView::canvasZoomUp() {}
void DrawView::canvasZoomDown() {}
void DrawView::undo() {}
void DrawView::redo() {}
void DrawView::clearLayer() {}
void DrawView::setColor(int, int, int) {}
void DrawView::endTransform(bool) {}
int DrawView::loadPlugin(SK_PLUGIN_MODULE, void*) { return -1; }
int DrawView::runPlugin(int) { return -1; }

void DrawView::onTabletPressure(scene::Ref*) {}
void DrawView::onRightMouseDown(scene::Ref*) {}
void DrawView::onRightMouseMove(scene::Ref*) {}
void DrawView::onRightMouseUp(scene::Ref*) {}
void DrawView::onZoomValue(scene::Ref*) {}
void DrawView::onTextFontChanged(scene::Ref*) {}
