/*
 * Implements the scene-to-window bridge. All functions except `refreshToolTipArea` wrap their
 * arguments as QVariant payloads and post them through the window notification centre.
 * `refreshToolTipArea` instead calls the current controller directly and does nothing when there
 * is none.
 */
#include "Bridges.h"

#include <QRectF>
#include <QString>
#include <QVariantMap>

#include "AppController.h"
#include "WindowNotificationCenter.h"

namespace {

void post(const char* name, const QVariant& object = QVariant()) {
  WindowNotificationCenter::shared().post(name, object);
}

// A null pointer becomes an empty QString, so callers may pass null for any text.
QString text(const char* utf8) { return QString::fromUtf8(utf8 ? utf8 : ""); }

}  // namespace

void postClosePanel(int which) {
  static constexpr const char* kNames[] = {"closeToolPanel", "closeColorPanel", "closeLayerPanel"};
  // Only indices 0 to 2 post: 1 posts "closeColorPanel", while -1 or 3 post nothing.
  if (which >= 0 && which < 3) post(kNames[which]);
}

void refreshToolTipArea(int key, bool enable, float x, float y, float width, float height, const char* info) {
  if (AppController* controller = AppController::current()) {
    // The argument order changes here: rectangle, text, key, enable.
    controller->refrsheToolTipAreaImp(QRectF(x, y, width, height), text(info), key, enable);
  }
}

void postAddMouseTrackingArea(const char* name, float x, float y, float width, float height) {
  // The float coordinates are widened to double inside the map.
  post("addMouseTrackingArea", QVariantMap{{"key", text(name)},
                                           {"x", double(x)},
                                           {"y", double(y)},
                                           {"width", double(width)},
                                           {"height", double(height)}});
}

void postRemoveMouseTrackingArea(const char* name) {
  post("removeMouseTrackingArea", QVariantMap{{"key", text(name)}});
}

void postSetSketoraState(const char* state) { post("setSketoraState", text(state)); }

void postImportBackgroundImage() { post("importBackgroundImage"); }

void postClearLayer() { post("clearLayer"); }

void postSetWindowTitle(const char* title) { post("setWindowTitle", text(title)); }

void postAlertApplyTransform() { post("alertApplyTransform"); }

void postShowAlert(const char* message, const char* informative) {
  post("showAlert", QVariantMap{{"message", text(message)}, {"informative", text(informative)}});
}
