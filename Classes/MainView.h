#pragma once
// The root layer of the scene: it creates and owns the document view, holds a member for every
// panel and property bar of the painting tools, and hubs the scene notification bus. It registers
// 52 observers when it is initialised: 32 on itself, 6 on the document view and 14 on the panel and
// bar members; the destructor removes all of them. The controller's commands reach it through the
// application object.
//
// The painting tools are not built in this program: no tool builder is set, their members stay
// null (the observers registered for them count but are never called), and every operation on
// them does nothing. Tests set a builder that creates the panels. The favourite-brush selector
// is the one the main view makes itself, on "notificationActiveAddBrushPanel", which nothing in
// the program posts. Main thread only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "CIPanelDelegate.h"
#include "ImportedPicture.h"
#include "Layer.h"
#include "docapi.h"

class DrawView;
namespace tools {
class ToolPanel;
class ColorPanel;
class LayerPanel;
class BackgroundPanel;
class CIPanel;
class ZoomBar;
class TransformBar;
class LayerPosBar;
class ImageFiltersBar;
class ImageFiltersNamePanel;
class BrushesBar;
class EraserBar;
class AddBrushPanel;
}  // namespace tools
class TextBar;
class PointBezierPathPanel;
class PlayBar;
class PlayView;
class TextAdvancedFeaturesPanel;
namespace scene {
class Sprite;
}

class MainView : public scene::Layer, public tools::CIPanelDelegate {
 public:
  // Tags of the members among the main view's children.
  enum Tag : int {
    kTagBackgroundPanel = 101,
    kTagAddBrushPanel = 102,
    kTagToolPanel = 103,
    kTagColorPanel = 104,
    kTagLayerPanel = 105,
    kTagTextSpacingMarker = 1000,
  };

  // Runs in init after the document view exists and before the observers are registered, so that
  // the members it creates receive their notifications. The program sets none; tests do.
  using ToolBuilder = std::function<void(MainView&)>;
  static void setToolBuilder(ToolBuilder builder);
  // For the builder: the main view keeps one reference of each.
  void setToolPanel(tools::ToolPanel* panel);
  void setColorPanel(tools::ColorPanel* panel);
  void setLayerPanel(tools::LayerPanel* panel);
  void setBackgroundPanel(tools::BackgroundPanel* panel);
  tools::ToolPanel* toolPanel() const { return m_pToolPanel; }
  tools::ColorPanel* colorPanel() const { return m_pColorPanel; }
  tools::LayerPanel* layerPanel() const { return m_pLayerPanel; }
  tools::BackgroundPanel* backgroundPanel() const { return m_pBackgroundPanel; }
  // The bars and the filter list (MainViewBars.cpp): each takes its tag, and the document view.
  void setZoomBar(tools::ZoomBar* bar);
  void setTransformBar(tools::TransformBar* bar);
  void setLayerPosBar(tools::LayerPosBar* bar);
  void setImageFiltersBar(tools::ImageFiltersBar* bar);
  void setImageFiltersNamePanel(tools::ImageFiltersNamePanel* panel);
  void setBrushesBar(tools::BrushesBar* bar);
  void setEraserBar(tools::EraserBar* bar);
  tools::ZoomBar* zoomBar() const { return m_pZoomBar; }
  tools::TransformBar* transformBar() const { return m_pTransformBar; }
  tools::LayerPosBar* layerPosBar() const { return m_pLayerPosBar; }
  tools::ImageFiltersBar* imageFiltersBar() const { return m_pImageFiltersBar; }
  tools::ImageFiltersNamePanel* imageFiltersNamePanel() const { return m_pImageFiltersNamePanel; }
  tools::BrushesBar* brushesBar() const { return m_pBrushesBar; }
  tools::EraserBar* eraserBar() const { return m_pEraserBar; }
  // Made on the first "notificationActiveAddBrushPanel".
  tools::AddBrushPanel* addBrushPanel() const { return m_pAddBrushPanel; }
  // The text bar (203) and the text-on-path (106) and edge-and-line (107) panels (MainViewText.cpp):
  // each takes its tag and the document view; the panels take the main view as their delegate.
  void setTextBar(TextBar* bar);
  void setTextAdvancedFeaturesPanel(TextAdvancedFeaturesPanel* panel);
  void setPointBezierPathPanel(PointBezierPathPanel* panel);
  TextBar* textBar() const { return m_pTextBar; }
  TextAdvancedFeaturesPanel* textAdvancedFeaturesPanel() const { return m_pTextAdvancedFeaturesPanel; }
  PointBezierPathPanel* pointBezierPathPanel() const { return m_pPointBezierPathPanel; }
  const std::map<std::string, tools::CIPanel*>& openPanels() const { return m_mapOpenPanel; }
  // Playback (MainViewPlayback.cpp): the bar is the builder's; the view lives from
  // "notificationPlay" to "notificationPlayEdit" or "notificationPlayExit".
  void setPlayBar(PlayBar* bar);
  PlayBar* playBar() const { return m_pPlayBar; }
  PlayView* playView() const { return m_pPlayView; }

  // Owned by the caller (not autoreleased); null when init fails.
  static MainView* create();
  bool init() override;
  ~MainView() override;

  DrawView* drawView() const { return m_pDrawView; }
  // The view's size changed: the main view and the document view take it.
  void setViewSize(scene::Size size);

  // Where an imported file is copied: "<documents>/<t with six decimals><extension>", the
  // extension being the source's from its last "." unless that lies in a folder name.
  static std::string importedImagePath(std::string_view documents, double t, std::string_view source);

  // Document operations; each does nothing without a document view.
  void newImage();
  // False when the file is no painting document or no canvas could be made on it.
  bool openDocument(const char* path);
  // False when the file is not a regular file or its picture cannot be decoded. prepareImport,
  // then importPicture.
  bool importImage(const char* path);
  // The copy of the file in Documents that importImage imports, and its decode: any thread.
  // Nullopt when the file is not a regular file, or its copy cannot be made or decoded.
  static std::optional<ImportedPicture> prepareImport(const char* path);
  bool importPicture(const ImportedPicture& picture);
  void importBackgroundImage(const char* path);
  void clearLayer();
  std::string getDocumentPath() const;
  void setDocumentPath(const char* path);
  std::string getWorkingDocumentPath() const;
  bool getDocumentChanged() const;
  void setDocumentChanged(bool changed);
  void canvasZoomLeft();
  void canvasZoomRight();
  void canvasZoomUp();
  void canvasZoomDown();
  void exportAll(std::uint8_t* buffer, int* width, int* height, std::string* path);
  void endTransform(bool apply);
  int loadPlugin(SK_PLUGIN_MODULE module, void* parentWindow);
  int runPlugin(int pluginID);

  // Panels, bars and tools (MainViewTools.cpp).
  void hidePropertyBars();
  void showPropertyBar(bool shown);
  void showToolPanel(bool shown);
  void showColorPanel(bool shown);
  void showLayerPanel(bool shown);
  bool isPropertyBarShown() const { return m_bPropertyBarShown; }
  bool isToolPanelShown() const { return m_bToolPanelShown; }
  bool isColorPanelShown() const { return m_bColorPanelShown; }
  bool isLayerPanelShown() const { return m_bLayerPanelShown; }
  void setColorPanelColor(int red, int green, int blue);
  void selectSelectionTool();
  void selectBrushTool();
  void selectEraserTool();
  void selectTextTool();
  void selectEffectTool();
  void selectPlaybackTool();
  void selectPickColorTool();
  void selectZoomTool();
  // The blinking text insertion marker, child tag 1000, where a new text will start.
  void showTextSpacingMarker(scene::Point point);
  void removeTextSpacingMarker();
  scene::Node* textSpacingMarker() const;
  bool hasTextSpacingMarker() const { return textSpacingMarker() != nullptr; }

  // Panel delegate.
  void panelClosed(tools::CIPanel* panel) override;
  void panelAction1(tools::CIPanel*) override {}
  void panelAction2(tools::CIPanel*) override {}
  void panelDone(tools::CIPanel* panel) override;

  void addObservers();
  void removeObservers();

  // Observers of the main view's own names.
  void onUndo(scene::Ref*);
  void onRedo(scene::Ref*);
  void onColorPickerValueChanged(scene::Ref*);
  void onBackgroundPanelOpen(scene::Ref*);
  void onBackgroundPanelDone(scene::Ref*);
  void onActiveAddBrushPanel(scene::Ref*);
  void onBarTextAppear(scene::Ref*);
  void onBarImageAppear(scene::Ref*);
  void onBarLayerPosAppear(scene::Ref*);
  void onBarTransformAppear(scene::Ref*);
  void onBarBrushAppear(scene::Ref*);
  void onBarZoomAppear(scene::Ref*);
  void onBarEraserAppear(scene::Ref*);
  void onBarPlayAppear(scene::Ref*);
  void onOpenImageFiltersPanel(scene::Ref*);
  void onTextOpenPointBezierPathPanel(scene::Ref*);
  void onTextOpenAdvancedFeaturesPanel(scene::Ref*);
  void onPlay(scene::Ref*);
  void onPlayEdit(scene::Ref*);
  void onPlayExit(scene::Ref*);
  void onStateSelection(scene::Ref*);
  void onStateLayerPos(scene::Ref*);
  void onStateTransformLayer(scene::Ref*);
  void onStateDraw(scene::Ref*);
  void onStateEraser(scene::Ref*);
  void onStateText(scene::Ref*);
  void onStateCanvasZoom(scene::Ref*);
  void onStateLayerZoom(scene::Ref*);
  void onStatePickColor(scene::Ref*);
  void onStateImage(scene::Ref*);
  void onPopUpPanelDisappear(scene::Ref*);
  void onScrollWheel(scene::Ref*);

 protected:
  MainView() = default;

 private:
  void runToolBuilder();
  void switchState(int state, const char* name);
  void releaseToolMembers();
  void releaseBarMembers();
  void releaseTextMembers();
  void hideTextBarField();
  // A shown text panel with the tag hides, and the document view stops rendering the text frame.
  void popDownTextPanel(int tag);
  // The text part of the panel delegate's close.
  void textPanelClosed(tools::CIPanel* panel);
  // The text bar's edit box takes the typing.
  void openTextEditBox();
  // Adds the bar at z 1 after taking every bar down; transform bar made visible.
  void showBar(scene::Node* bar);
  // Algorithms of the favourite-brush selector.
  void slideAddBrushPanelIn();
  void slideAddBrushPanelOut();
  void hideAddBrushPanel();
  void releasePlaybackMembers();
  void removePlayView();

  DrawView* m_pDrawView = nullptr;
  tools::ToolPanel* m_pToolPanel = nullptr;
  tools::ColorPanel* m_pColorPanel = nullptr;
  tools::LayerPanel* m_pLayerPanel = nullptr;
  tools::BrushesBar* m_pBrushesBar = nullptr;
  tools::ImageFiltersBar* m_pImageFiltersBar = nullptr;
  tools::BackgroundPanel* m_pBackgroundPanel = nullptr;
  tools::AddBrushPanel* m_pAddBrushPanel = nullptr;
  tools::LayerPosBar* m_pLayerPosBar = nullptr;
  tools::TransformBar* m_pTransformBar = nullptr;
  TextBar* m_pTextBar = nullptr;
  tools::ZoomBar* m_pZoomBar = nullptr;
  tools::EraserBar* m_pEraserBar = nullptr;
  PointBezierPathPanel* m_pPointBezierPathPanel = nullptr;
  tools::ImageFiltersNamePanel* m_pImageFiltersNamePanel = nullptr;
  PlayBar* m_pPlayBar = nullptr;
  PlayView* m_pPlayView = nullptr;
  TextAdvancedFeaturesPanel* m_pTextAdvancedFeaturesPanel = nullptr;
  bool m_bPropertyBarShown = false;
  bool m_bToolPanelShown = false;
  bool m_bColorPanelShown = false;
  bool m_bLayerPanelShown = false;
  std::map<std::string, tools::CIPanel*> m_mapOpenPanel;
  scene::Sprite* m_pTextSpacingMarker = nullptr;
};
