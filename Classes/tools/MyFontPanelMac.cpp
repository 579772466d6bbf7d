/*
 * Opens the host font panel; it stays connected while the wrapper lives.
 */
#include "MyFontPanelMac.h"

namespace tools {

MyFontPanelMac::MyFontPanelMac() : connection_(ToolHost::current().openFontPanel()) {}

MyFontPanelMac::~MyFontPanelMac() = default;

}  // namespace tools
