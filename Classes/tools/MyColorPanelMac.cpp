/*
 * Opens the host colour panel for the tag; it stays connected while the wrapper lives.
 */
#include "MyColorPanelMac.h"

namespace tools {

MyColorPanelMac::MyColorPanelMac(int tag) : tag_(tag), connection_(ToolHost::current().openColorPanel(tag)) {}

MyColorPanelMac::~MyColorPanelMac() = default;

}  // namespace tools
