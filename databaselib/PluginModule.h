#pragma once
// The record of entry functions a plug-in hands to its host, and the id it is kept under.

// SK_PLUGIN_MODULE, its entry types and SK_PLUGIN_ID are defined in docapi.h.
#include "docapi.h"

// The class of a logged event that a plug-in gets back on undo, redo and replay; Para2 holds the
// plug-in's id.
inline constexpr int kPluginEventClass = 90;
