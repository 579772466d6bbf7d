#pragma once
// The document functions the brush preview and the playback view call, as a table a test can
// record through. Each member defaults to the library's own function.

#include <cstdint>

#include "docapi.h"

namespace tools {

struct DocCalls {
  // Documents and brushes.
  CANVAS_HANDLE (*createWithSize)(const char*, DOC_CALLBACK, int, int, int, int, int, int) = Doc_CreateWithSize;
  void (*destroy)(CANVAS_HANDLE) = Doc_Destroy;
  CR_HBRUSH (*brushCreateFromPackage)(CANVAS_HANDLE, const char*) = Doc_Brush_CreateFromPackage;
  void (*brushDestroy)(CANVAS_HANDLE, CR_HBRUSH) = Doc_Brush_Destroy;
  int (*layerGetActive)(CANVAS_HANDLE) = Doc_Layer_GetActive;
  int (*layerClear)(CANVAS_HANDLE, int) = Doc_Layer_Clear;
  int (*setCellsColor)(CANVAS_HANDLE, int, int, int, uint32_t, int, int) = Doc_SetCellsColor;

  // Strokes.
  void (*beginOneStroke)(CANVAS_HANDLE) = Doc_BeginOneStroke;
  void (*strokeTo)(CANVAS_HANDLE, CR_HBRUSH, uint32_t, int, int, float, float) = Doc_StrokeTo;
  void (*endOneStroke)(CANVAS_HANDLE) = Doc_EndOneStroke;

  // Display and view; these take a playback handle too.
  void (*refreshDisplay)(CANVAS_HANDLE) = Doc_RefreshDisplay;
  int (*isRefreshing)(CANVAS_HANDLE) = Doc_IsRefreshing;
  void (*displayRect)(CANVAS_HANDLE, float, float, float, float, float, float, float, float) = Doc_DisplayRect;
  int (*getViewRect)(CANVAS_HANDLE, int*, int*, int*, int*) = Doc_GetViewRect;
  int (*setViewRect)(CANVAS_HANDLE, int, int, int, int) = Doc_SetViewRect;
  int (*refreshLayers)(CANVAS_HANDLE) = Doc_RefreshLayers;
  int (*pluginStop)(CANVAS_HANDLE, SK_PLUGIN_ID) = Doc_Plugin_Stop;
  int (*pluginUnregister)(CANVAS_HANDLE, SK_PLUGIN_ID) = Doc_Plugin_Unregister;

  // Playback.
  PLAYBACK_HANDLE (*playCreateWithRect)(const char*, const char*, DOC_CALLBACK, int, int, int, int) =
      Doc_Play_CreateWithRect;
  int (*playStep)(PLAYBACK_HANDLE, unsigned char) = Doc_Play_Step;
  int (*playGetEventCount)(PLAYBACK_HANDLE) = Doc_Play_GetEventCount;
  PLAYBACK_HANDLE (*playGetState)(PLAYBACK_HANDLE, void*, int*, int*, int*, int*, char*, float*) =
      Doc_Play_GetState;
  void (*playDestroy)(PLAYBACK_HANDLE) = Doc_Play_Destroy;
};

}  // namespace tools
