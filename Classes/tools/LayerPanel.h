#pragma once
// The layer panel: the document's layers as a draggable table whose rows the document view
// builds and handles, a fixed "Background" cell with a thumbnail of the canvas background (a touch
// on it opens the background panel), and a strip with "Add layer", "Delete layer" and "Clear
// layer". It follows the document through the reload, row reload, added-layer and background
// notifications. Main thread only: a background picture from outside the program is decoded on a
// thread of the panel's own, joined when the panel goes, and its thumbnail comes with a later frame.

#include <memory>
#include <string>

#include "CIPanel.h"
#include "CITableView.h"
#include "ControlButton.h"
#include "DrawViewServices.h"
#include "Sprite.h"

namespace imageio {
class PictureLoader;
}

namespace tools {

class LayerPanel : public CIPanel {
 public:
  // The document view may be null: then the table has no rows and the buttons do nothing.
  static LayerPanel* create(scene::Size panelSize, scene::Size cellSize, DrawViewServices* view,
                            CITableViewDataSource* source, CITableViewDelegate* delegate);
  ~LayerPanel() override;

  bool touchBegan(scene::Touch* touch) override;

  // Observers: "notificationSetBackgroundCell" (a string, "null" for none),
  // "notificationTableViewReloadCell" (an integer row), "notificationTableViewReload",
  // "notificationTableViewAddLayer".
  void setBackgroundCell(scene::Ref* name);
  void onReloadCell(scene::Ref* row);
  void onReload(scene::Ref* = nullptr);
  void onLayerAdded(scene::Ref* = nullptr);

  void scrollByWheel(float dx, float dy);
  void openBackgroundPanel();
  void onAddLayer(scene::Ref* sender);
  void onDeleteLayer(scene::Ref* sender);
  void onClearLayer(scene::Ref* sender);

  CITableView* table() const { return m_table; }
  scene::Layer* backgroundCell() const { return m_backgroundCell; }
  scene::Sprite* backgroundThumbnail() const { return m_thumbnail; }
  scene::ControlButton* addButton() const { return m_addButton; }
  scene::ControlButton* deleteButton() const { return m_deleteButton; }
  scene::ControlButton* clearButton() const { return m_clearButton; }
  bool justAdded() const { return m_justAdded; }

 protected:
  LayerPanel() = default;
  bool build(scene::Size panelSize, scene::Size cellSize, DrawViewServices* view, CITableViewDataSource* source,
             CITableViewDelegate* delegate);

 private:
  scene::ControlButton* makeButton(const char* image, scene::Point at, const char* tip,
                                   void (LayerPanel::*action)(scene::Ref*));
  // The thumbnail of the picture asked for, once it has come.
  void takeThumbnail();
  // Each frame while the picture is decoded.
  void awaitThumbnail(float);

  DrawViewServices* m_view = nullptr;
  CITableView* m_table = nullptr;
  scene::Layer* m_backgroundCell = nullptr;
  scene::Layer* m_bottom = nullptr;
  scene::ControlButton* m_addButton = nullptr;
  scene::ControlButton* m_deleteButton = nullptr;
  scene::ControlButton* m_clearButton = nullptr;
  scene::Sprite* m_thumbnail = nullptr;
  float m_thumbnailHeight = 0;
  std::unique_ptr<imageio::PictureLoader> m_thumbnailLoader;
  std::string m_thumbnailName;  // the name of the picture asked for
  bool m_justAdded = false;
};

}  // namespace tools
