#pragma once
// The base of plug-in objects behind a module record: the document handle every facade call
// takes, the host window given at creation, and the running flag. undo, redo and play of logged
// plug-in events do nothing here. Main thread only.

#include <QObject>

#include "docapi.h"

class SketoraPluginBase : public QObject {
  Q_OBJECT

 public:
  SketoraPluginBase();
  ~SketoraPluginBase() override;

  void setSKContext(void* context) { m_SKContext = context; }
  void setParentView(void* window) { m_parentWindow = window; }
  bool isActive() const { return m_bActive; }

  virtual void run();
  virtual void stop();
  virtual void undo(myeventinfo* event);
  virtual void redo(myeventinfo* event);
  virtual void play(myeventinfo* event);

 protected:
  void* m_SKContext = nullptr;  // CANVAS_HANDLE
  bool m_bActive = false;
  void* m_parentWindow = nullptr;  // the host's main window (QWidget*)
};
