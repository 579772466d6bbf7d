/*
 * Provides a host whose hooks do nothing or return empty values, apart from the wall-clock time
 * and panel openers that return fresh default PanelConnection objects. current() returns the
 * installed host, or this static do-nothing instance when none is installed.
 */
#include "ToolHost.h"

#include <chrono>

namespace tools {

namespace {
ToolHost g_nothing;
ToolHost* g_host = nullptr;
}  // namespace

void ToolHost::refreshToolTipArea(int, bool, float, float, float, float, const std::string&) {}
void ToolHost::postAddMouseTrackingArea(const std::string&, float, float, float, float) {}
void ToolHost::postRemoveMouseTrackingArea(const std::string&) {}
void ToolHost::postSetSketoraState(const std::string&) {}
void ToolHost::postClearLayer() {}
void ToolHost::postImportBackgroundImage() {}
void ToolHost::postShowAlert(const std::string&, const std::string&) {}

std::string ToolHost::getFavouriteBrushConfigPath() { return {}; }
std::string ToolHost::getTemporaryDirectory() { return {}; }

double ToolHost::getTimeIntervalSince1970() {
  using namespace std::chrono;
  // Seconds since the system clock's epoch as a double, including fractions of a second.
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::unique_ptr<PanelConnection> ToolHost::openColorPanel(int) { return std::make_unique<PanelConnection>(); }
std::unique_ptr<PanelConnection> ToolHost::openFontPanel() { return std::make_unique<PanelConnection>(); }

// Installing null sends current() back to the do-nothing default.
void ToolHost::install(ToolHost* host) { g_host = host; }
ToolHost& ToolHost::current() { return g_host ? *g_host : g_nothing; }

}  // namespace tools
