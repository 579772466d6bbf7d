#include "ShellToolHost.h"

#include "Bridges.h"
#include "PathHelpers.h"

void ShellToolHost::refreshToolTipArea(int key, bool enable, float x, float y, float width, float height,
                                       const std::string& text) {
  ::refreshToolTipArea(key, enable, x, y, width, height, text.c_str());
}

void ShellToolHost::postAddMouseTrackingArea(const std::string& name, float x, float y, float width, float height) {
  ::postAddMouseTrackingArea(name.c_str(), x, y, width, height);
}

void ShellToolHost::postRemoveMouseTrackingArea(const std::string& name) {
  ::postRemoveMouseTrackingArea(name.c_str());
}

void ShellToolHost::postSetSketoraState(const std::string& state) { ::postSetSketoraState(state.c_str()); }
void ShellToolHost::postClearLayer() { ::postClearLayer(); }
void ShellToolHost::postImportBackgroundImage() { ::postImportBackgroundImage(); }

void ShellToolHost::postShowAlert(const std::string& message, const std::string& informative) {
  ::postShowAlert(message.c_str(), informative.c_str());
}

std::string ShellToolHost::getFavouriteBrushConfigPath() { return ::getFavouriteBrushConfigPath(); }
std::string ShellToolHost::getTemporaryDirectory() { return ::getTemporaryDirectory(); }
double ShellToolHost::getTimeIntervalSince1970() { return ::getTimeIntervalSince1970(); }
