// The plug-in modules registered with the canvas and the events they log.
#include "Database.h"
#include "PaintCanvas.h"

int CPaintCanvas::Plugin_Register(const SK_PLUGIN_MODULE& module, void* document,
                                  void* parentWindow) {
  return m_plugins.Register(module, document, parentWindow);
}

int CPaintCanvas::Plugin_Run(int id) { return m_plugins.Run(id); }

int CPaintCanvas::Plugin_Stop(int id) { return m_plugins.Stop(id); }

int CPaintCanvas::Plugin_Unregister(int id) { return m_plugins.Unregister(id); }

int CPaintCanvas::AddPluginEvent(myeventinfo* event) {
  if (!m_bRecord || !event) return 0;
  // Like a stroke point, it moves the cursor only: it is redoable once a later event follows.
  m_nCurEventIndex += 1;
  event->EventIndex = m_nCurEventIndex;
  event->StrokeID = m_nStrokeID;
  m_pDatabase->AddEvent(*event);
  return 0;
}

int CPaintCanvas::RequestRedraw() {
  if (m_pfnCallback) m_pfnCallback(1, 0);
  return 0;
}
