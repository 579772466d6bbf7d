#pragma once
// The record of entry functions a plug-in hands to its host, and the id it is kept under.

#include <cstdint>

struct myeventinfo;

typedef void* (*PFN_PLUGIN_CREATE)(void* document, void* parentWindow);
typedef int (*PFN_PLUGIN_CALL)(void* instance);
typedef int (*PFN_PLUGIN_EVENT)(void* instance, myeventinfo* event);
typedef const char* (*PFN_PLUGIN_TEXT)(void* instance);

// Twelve pointer-sized words. Given a null instance the int entries return -1, pfnIsActive 1 and
// the getters 0.
struct SK_PLUGIN_MODULE {
  void* hPlugin = nullptr;  // filled in by the host at registration
  PFN_PLUGIN_CREATE pfnCreate = nullptr;
  PFN_PLUGIN_CALL pfnRelease = nullptr;
  PFN_PLUGIN_CALL pfnRun = nullptr;
  PFN_PLUGIN_CALL pfnStop = nullptr;
  PFN_PLUGIN_EVENT pfnUndo = nullptr;
  PFN_PLUGIN_EVENT pfnRedo = nullptr;
  PFN_PLUGIN_EVENT pfnPlay = nullptr;
  PFN_PLUGIN_CALL pfnIsActive = nullptr;
  PFN_PLUGIN_TEXT pfnGetPluginVersion = nullptr;
  PFN_PLUGIN_CALL pfnGetPluginID = nullptr;
  PFN_PLUGIN_TEXT pfnGetPluginName = nullptr;
};
static_assert(sizeof(SK_PLUGIN_MODULE) == 12 * sizeof(void*), "twelve pointer-sized words");

struct SK_PLUGIN_ID {
  std::int32_t id = 0;
  bool operator<(const SK_PLUGIN_ID& other) const { return id < other.id; }
};

// The class of a logged event that a plug-in gets back on undo, redo and replay; Para2 holds the
// plug-in's id.
inline constexpr int kPluginEventClass = 90;
