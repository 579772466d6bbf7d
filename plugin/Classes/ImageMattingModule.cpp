/*
 * Maps the host's C entry points onto an ImageMattingController. Create allocates a controller and
 * gives it the document and the parent window, and Release deletes it. Every other entry casts the
 * opaque instance back and forwards the call. GetModule refills the one record with the same
 * function pointers on each call.
 */
#include "ImageMattingModule.h"

#include "ImageMattingController.h"

namespace {

// Allocated once and never freed: the host may hold the record until the very end.
SK_PLUGIN_MODULE* const g_pImageMattingModule = new SK_PLUGIN_MODULE;

// Valid only for pointers returned by ImageMatting_Create.
ImageMattingController* controller(void* instance) { return static_cast<ImageMattingController*>(instance); }

}  // namespace

SK_PLUGIN_MODULE* ImageMatting_GetModule() {
  // Refilling on every call writes the same values again, so repeated calls are harmless.
  SK_PLUGIN_MODULE* module = g_pImageMattingModule;
  module->pfnCreate = ImageMatting_Create;
  module->pfnRelease = ImageMatting_Release;
  module->pfnRun = ImageMatting_Run;
  module->pfnStop = ImageMatting_Stop;
  module->pfnUndo = ImageMatting_Undo;
  module->pfnRedo = ImageMatting_Redo;
  module->pfnPlay = ImageMatting_Play;
  module->pfnIsActive = ImageMatting_IsActive;
  module->pfnGetPluginVersion = ImageMatting_GetPluginVersion;
  module->pfnGetPluginID = ImageMatting_GetPluginID;
  module->pfnGetPluginName = ImageMatting_GetPluginName;
  return module;
}

void* ImageMatting_Create(void* document, void* parentWindow) {
  // Both setters run before the host can call Run; loadViews reads the parent window and the
  // context they store.
  auto* instance = new ImageMattingController;
  instance->setSKContext(document);
  instance->setParentView(parentWindow);
  return instance;
}

int ImageMatting_Release(void* instance) {
  // A return of -1 means a null instance and 0 means success; the codes carry nothing else.
  if (!instance) return -1;
  delete controller(instance);
  return 0;
}

int ImageMatting_Run(void* instance) {
  if (!instance) return -1;
  controller(instance)->run();
  return 0;
}

int ImageMatting_Stop(void* instance) {
  if (!instance) return -1;
  controller(instance)->stop();
  return 0;
}

int ImageMatting_Undo(void* instance, myeventinfo* event) {
  if (!instance) return -1;
  controller(instance)->undo(event);
  return 0;
}

int ImageMatting_Redo(void* instance, myeventinfo* event) {
  if (!instance) return -1;
  controller(instance)->redo(event);
  return 0;
}

int ImageMatting_Play(void* instance, myeventinfo* event) {
  if (!instance) return -1;
  controller(instance)->play(event);
  return 0;
}

// A null instance reports 1 here, unlike the getters' 0 or null.
int ImageMatting_IsActive(void* instance) { return instance ? controller(instance)->isActive() : 1; }

const char* ImageMatting_GetPluginVersion(void* instance) {
  return instance ? controller(instance)->getPluginVersion() : nullptr;
}

int ImageMatting_GetPluginID(void* instance) { return instance ? controller(instance)->getPluginID() : 0; }

const char* ImageMatting_GetPluginName(void* instance) {
  return instance ? controller(instance)->getPluginName() : nullptr;
}
