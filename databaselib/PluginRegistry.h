#pragma once
// The plug-in modules registered with one canvas, by the id each reports. A module is created at
// registration and released only when it is unregistered. Drawing thread only.

#include <map>

#include "PluginModule.h"

class CPluginRegistry {
 public:
  enum class Step { kUndo, kRedo, kPlay };

  // Creates the instance, asks its id and keeps the module under it. A module already under that
  // id is replaced; its instance is not released.
  int Register(const SK_PLUGIN_MODULE& module, void* document, void* parentWindow);
  // Unknown ids do nothing.
  int Run(int id);
  int Stop(int id);
  int Unregister(int id);
  // Hands a logged plug-in event to the module its Para2 names; nothing for an unknown id. The
  // entry may re-enter the canvas: it gets its own copy of the module and of the event.
  void Dispatch(Step step, const myeventinfo& event) const;

  bool IsRegistered(int id) const { return m_mapPluginModule.count(SK_PLUGIN_ID{id}) != 0; }
  std::size_t GetCount() const { return m_mapPluginModule.size(); }
  // The module under the id with its instance; a blank record when there is none.
  SK_PLUGIN_MODULE Find(int id) const;

 private:
  std::map<SK_PLUGIN_ID, SK_PLUGIN_MODULE> m_mapPluginModule;
};
