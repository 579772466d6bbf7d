#pragma once
// The focus plug-in's module record: the eleven entry functions the host calls, all on the main
// thread. The instance is the ImageMattingController that ImageMatting_Create returns, owned by
// the host until ImageMatting_Release. Given a null instance the six operations return -1,
// IsActive 1 and the three getters 0.

#include "docapi.h"

// The process's one record; fills words 1 to 11 on every call and leaves word 0 to the host.
SK_PLUGIN_MODULE* ImageMatting_GetModule();

// parentWindow is the host's main window (a QMainWindow whose central widget is the painting
// view), or null.
void* ImageMatting_Create(void* document, void* parentWindow);
int ImageMatting_Release(void* instance);
int ImageMatting_Run(void* instance);
int ImageMatting_Stop(void* instance);
int ImageMatting_Undo(void* instance, myeventinfo* event);
int ImageMatting_Redo(void* instance, myeventinfo* event);
int ImageMatting_Play(void* instance, myeventinfo* event);
int ImageMatting_IsActive(void* instance);
const char* ImageMatting_GetPluginVersion(void* instance);
int ImageMatting_GetPluginID(void* instance);
const char* ImageMatting_GetPluginName(void* instance);
