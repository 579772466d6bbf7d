#pragma once

namespace tools {

class CIPanel;

// What a panel reports to its owner: closed by its close button, the two spare actions, done.
class CIPanelDelegate {
 public:
  virtual void panelClosed(CIPanel* panel) = 0;
  virtual void panelAction1(CIPanel* panel) = 0;
  virtual void panelAction2(CIPanel* panel) = 0;
  virtual void panelDone(CIPanel* panel) = 0;

 protected:
  ~CIPanelDelegate() = default;
};

}  // namespace tools
