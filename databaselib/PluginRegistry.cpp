/*
 * Keeps each plug-in module in a map under the id the module reports once its instance exists, and
 * routes every later call by that id. Register builds the instance and stores a copy of the record
 * with it. Run, Stop, Unregister and Dispatch each check the id first, take a copy of the record
 * through Find and call the entry only when its pointer is set.
 */
#include "PluginRegistry.h"
#include "StoredNumbers.h"

#include "DocumentRecords.h"

int CPluginRegistry::Register(const SK_PLUGIN_MODULE& module, void* document,
                              void* parentWindow) {
  SK_PLUGIN_MODULE kept = module;
  // A module without a create entry is kept with a null instance.
  kept.hPlugin = module.pfnCreate ? module.pfnCreate(document, parentWindow) : nullptr;
  // Without an id entry the module goes under id 0.
  const int id = module.pfnGetPluginID ? module.pfnGetPluginID(kept.hPlugin) : 0;
  m_mapPluginModule[SK_PLUGIN_ID{id}] = kept;
  return 0;
}

SK_PLUGIN_MODULE CPluginRegistry::Find(int id) const {
  const auto it = m_mapPluginModule.find(SK_PLUGIN_ID{id});
  return it == m_mapPluginModule.end() ? SK_PLUGIN_MODULE{} : it->second;
}

int CPluginRegistry::Run(int id) {
  if (!IsRegistered(id)) return 0;
  const SK_PLUGIN_MODULE module = Find(id);
  if (module.pfnRun) module.pfnRun(module.hPlugin);
  return 0;
}

int CPluginRegistry::Stop(int id) {
  if (!IsRegistered(id)) return 0;
  const SK_PLUGIN_MODULE module = Find(id);
  if (module.pfnStop) module.pfnStop(module.hPlugin);
  return 0;
}

int CPluginRegistry::Unregister(int id) {
  if (!IsRegistered(id)) return 0;
  const SK_PLUGIN_MODULE module = Find(id);
  // The record leaves the map before its release entry runs, so the id is no longer registered
  // while the instance is released.
  m_mapPluginModule.erase(SK_PLUGIN_ID{id});
  if (module.pfnRelease) module.pfnRelease(module.hPlugin);
  return 0;
}

void CPluginRegistry::Dispatch(Step step, const myeventinfo& event) const {
  const int id = storednumbers::eventInt(event.Para2);
  if (!IsRegistered(id)) return;
  const SK_PLUGIN_MODULE module = Find(id);
  // Any step other than undo or redo takes the play entry.
  PFN_PLUGIN_EVENT entry = step == Step::kUndo   ? module.pfnUndo
                           : step == Step::kRedo ? module.pfnRedo
                                                 : module.pfnPlay;
  if (!entry) return;
  myeventinfo copy = event;
  entry(module.hPlugin, &copy);
}
