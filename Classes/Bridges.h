#pragma once
// Plain functions through which the scene side (main view, document view, painting tools) reaches
// the window: each posts on the window notification centre, or sends to the controller. Texts are
// zero-terminated UTF-8. Main thread only; without a controller refreshToolTipArea does nothing.
//
//   postClosePanel(0, 1, 2)        "closeToolPanel", "closeColorPanel", "closeLayerPanel"; others post nothing
//   postAddMouseTrackingArea       "addMouseTrackingArea" {"key", "x", "y", "width", "height"}
//   postRemoveMouseTrackingArea    "removeMouseTrackingArea" {"key"}
//   postSetSketoraState            "setSketoraState" with the state's name
//   postImportBackgroundImage      "importBackgroundImage"
//   postClearLayer                 "clearLayer"
//   postSetWindowTitle             "setWindowTitle" with the title
//   postAlertApplyTransform        "alertApplyTransform"
//   postShowAlert                  "showAlert" {"message", "informative"}
// Dictionaries are QVariantMaps, their numbers doubles; names and titles are QStrings.

void postClosePanel(int which);
// Registers (enable) or removes the painting view's tool-tip rectangle under the key; the
// rectangle is in view points from the bottom.
void refreshToolTipArea(int key, bool enable, float x, float y, float width, float height, const char* text);
void postAddMouseTrackingArea(const char* name, float x, float y, float width, float height);
void postRemoveMouseTrackingArea(const char* name);
void postSetSketoraState(const char* state);
void postImportBackgroundImage();
void postClearLayer();
void postSetWindowTitle(const char* title);
void postAlertApplyTransform();
// The controller answers with a window-modal alert with one "OK" button, without waiting.
void postShowAlert(const char* message, const char* informative);
