#pragma once
// The focus plug-in's main view: it fills the overlay over the painting view and holds every
// control of the plug-in. Layout (Qt coordinates, W x H the painting view):
//   status line   (0, H-28, W, 28)       spinner, status text, zoom, "v<version>"
//   tool column   (0, 0, 72, H-28)       modes 101/102, brushes 201-203 or levels 301-307 in one
//                                        place, size slider (tag 50), move, clear, fit, normal,
//                                        tutorial
//   control bar   (72, H-92, W-72, 64)   its right half for the result view's blur controls
//   panes         the rest, two equal halves: the scribble view (with the marker on the same
//                 frame) left, the result view right; help panels cover both until an import.
//
// It turns menu commands, button presses and the notifications "openImage", "setZoom" and
// "refreshInfoStatus" into calls on the scribble view, and adds File, Edit and View entries to the
// host's menu bar. Rectangles handed to the other views keep their own convention (y up).
//
// Mouse: left presses and wheel turns stop here (they go nowhere), moves climb to the painting
// view, and right-button events are sent to the painting view before the main view's own work, so
// the document pans under the plug-in.
//
// Main thread only; "refreshInfoStatus" may be posted on any thread and is shown from the event
// loop, in order.

#include <QByteArray>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>

#include "docapi.h"

class DragDropImageView;
class QAbstractButton;
class QAction;
class QMenu;
class QMessageBox;
class QSlider;
class RectangleMarkerView;
class ScribbleView;
class SavePanelController;
class ShowImageView;
class StatusSpinner;

// Makes the scribble view of a main view; tests give a recording one.
using ScribbleViewFactory = std::function<ScribbleView*(QWidget* parent)>;

class ImageMattingView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kStatusHeight = 28;
  static constexpr int kToolColumnWidth = 72;
  static constexpr int kControlBarHeight = 64;
  static constexpr double kInitViewDelay = 0.02;
  static constexpr double kOpenImageDelay = 0.1;
  // A zoom step whose result lies below this is not applied.
  static constexpr double kMinimumZoom = 0.05;

  // Every main view made afterwards gets its scribble view from the factory; an empty one
  // restores the real ScribbleView.
  static void setScribbleViewFactory(ScribbleViewFactory factory);

  // The file types the open panel offers, in its order; "openImage" accepts the lower-case ones.
  static const QStringList& openImageTypes();
  // Whether "openImage" takes a path by its name: its lower-cased bytes end in one of the
  // lower-case types (without a dot: "photojpg" passes).
  static bool hasOpenImageType(const QByteArray& path);
  // The image of a button tag, normal or selected; "" for tags without one.
  static QString buttonImage(int tag, bool selected);

  explicit ImageMattingView(QWidget* parent = nullptr);
  ~ImageMattingView() override;

  // ---- set-up --------------------------------------------------------------------------------------
  void setSKContext(void* context);
  void setPluginID(int id);
  void addTrackingArea();
  // Builds the widgets (the constructor calls it).
  void buildInterface();
  // Empties the labels, draws the status line and adds the menu entries to the host window's
  // menu bar; the constructor schedules it 0.02 s later. Once only.
  void initView();

  // ---- commands ------------------------------------------------------------------------------------
  void onOpen();
  void onSave();
  void onUndo();
  void onRedo();
  void onCopyToClipboard();
  void onPaste();
  void onZoomOut();
  void onZoomIn();
  void onFitToView();
  void onNormalView();
  void onClear();
  void onRadius();
  void onTutorial();
  void onMoveRectangle();
  // The buttons' actions, by the pressed button's tag.
  void onBlurMode(int tag);
  void onDefaultModeBrush(int tag);
  void onBlurLevelBtn(int tag);
  // The tutorial; the start-up one keeps its check box.
  void showHelpWindow(bool withCheckBox);

  // ---- notifications -------------------------------------------------------------------------------
  // paths: a QByteArrayList of the files' names as the system's bytes, or a QStringList.
  void openImage(const QVariant& paths);
  void setZoomLabel(const QVariant& = QVariant());
  void refreshInfoStatus(const QVariant& text);
  void dealRefreshInfoStatus(const QString& text);
  // Starts the photo's import through the scribble view. Its end: -1 gives the "Attention" alert,
  // and without a photo the help panels show again.
  void dealOpenImage(const QByteArray& path);
  // From an open request (open panel, drop, paste, "openImage") until its import ended: the
  // status line says "Importing the image...", the controls that change the document are
  // disabled, and newer requests wait, the newest kept, to start when it ends.
  bool isImporting() const { return m_importing; }

  // ---- parts ---------------------------------------------------------------------------------------
  ScribbleView* scribbleView() const;
  ShowImageView* showImageView() const;
  RectangleMarkerView* rectangleMarkerView() const;
  DragDropImageView* dragDropView() const { return m_dragDropView; }
  // File "Save..." and Edit "Copy to Clipboard" with their dialog, alerts and rate prompt.
  SavePanelController* savePanel() const { return m_savePanel; }
  // The button of a tag (101, 102, 201-203, 301-307); null for others.
  QAbstractButton* button(int tag) const;
  QAbstractButton* moveRectangleButton() const { return m_moveRectangleBtn; }
  QSlider* radiusSlider() const { return m_radiusSlider; }
  QWidget* toolColumn() const { return m_leftActionBgView; }
  QWidget* controlBar() const { return m_controlBar; }
  // The control bar's right half, where the result view puts its blur controls.
  QWidget* controlBarRight() const { return m_controlBarRight; }
  QWidget* statusLine() const { return m_statusBgImageView; }
  QWidget* scribblePane() const { return m_scribblePane; }
  QWidget* resultPane() const { return m_resultPane; }
  QWidget* helpLeftView() const { return m_helpLeftView; }
  QWidget* helpRightView() const { return m_helpRightView; }
  QLabel* zoomLabel() const { return m_zoomLabel; }
  QLabel* infoLabel() const { return m_infoLabel; }
  QLabel* versionLabel() const { return m_versionLabel; }
  // The spinner while a status text shows; null otherwise.
  StatusSpinner* statusSpinner() const { return m_statusProgress2; }
  // The last alert the view showed (window-modal), while it is open.
  QMessageBox* alert() const;
  // The actions the view added to the host's menus: File, Edit, View entries; empty before
  // initView.
  QList<QAction*> menuActions() const { return m_menuActions; }
  float lastZoomStep() const { return m_fScale; }
  void* skContext() const { return m_SKContext; }
  int pluginID() const { return m_pluginID; }

  // The painting view beneath (the overlay's parent); null when the view is not laid over one.
  QWidget* paintingView() const;
  // A photo is loaded: the scribble view's scale is above 0.
  bool hasPhoto() const;
  // Shows a window-modal alert: message, "OK", informative text.
  void showAlert(const QString& message, const QString& informative);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void layoutInterface();
  void buildToolColumn();
  void buildStatusLine();
  void buildMenus();
  void drawStatusBackground();
  void changeBlurModeUI(int tag);
  void resumeBlurModeButtonImage();
  void changeBrushStatus(int tag);
  void changeBlurLevelUI(int tag);
  void zoomBy(double step);
  // The marker shows and is in move mode.
  bool markerMovable() const;
  void setMarkerVisible(bool visible);
  void hideResultBlurType(bool hide);
  // Builds the marker and the result view over the panes and links them with the scribble view.
  void buildWorkingViews();
  // Hides the help panels, shows the zoom label and the import status, and imports 0.1 s later;
  // during an import it keeps the path as the request that waits.
  void scheduleImport(const QByteArray& path);
  // The import's end on the main thread: the alert or the default mode, then the request that
  // waited.
  void importEnded(int result);
  // Enables or disables what would change the document while an import runs; zoom, the marker,
  // the sliders, Open, Save and Copy stay.
  void setImporting(bool importing);
  // Whether path names a regular file to import. One that exists but is none, or that the system
  // will not examine, gets the "Attention" alert naming the reason; so does a missing one when
  // sayMissing (a missing photo from "openImage" is ignored without a word).
  bool isImportableFile(const QByteArray& path, bool sayMissing);
  // The "Attention" alert of a refused import, in place of the one of an earlier import still
  // open: after a burst of opens, only the newest refusal is left to answer.
  void showImportAlert(const QString& text);
  // The state before the first photo (the help panels, no zoom label), or the one after it.
  void showEmptyState(bool empty);
  // Sends a right-button event to the painting view at the same place.
  void forwardToPaintingView(QMouseEvent* event);

  QPointer<ScribbleView> m_scribbleView;
  QPointer<ShowImageView> m_showImageView;
  QPointer<RectangleMarkerView> m_rectangleMarkerView;
  DragDropImageView* m_dragDropView = nullptr;
  SavePanelController* m_savePanel = nullptr;

  QWidget* m_scribblePane = nullptr;  // the scribble view's frame; the marker shares it
  QWidget* m_resultPane = nullptr;
  QWidget* m_leftActionBgView = nullptr;
  QWidget* m_defaultBlurLevelToolView = nullptr;
  QWidget* m_highBlurLevelToolView = nullptr;
  QWidget* m_helpLeftView = nullptr;
  QWidget* m_helpRightView = nullptr;
  QWidget* m_controlBar = nullptr;
  QWidget* m_controlBarRight = nullptr;
  QLabel* m_statusBgImageView = nullptr;
  QLabel* m_zoomLabel = nullptr;
  QLabel* m_versionLabel = nullptr;
  QLabel* m_infoLabel = nullptr;
  QLabel* m_statusInfoLabel = nullptr;
  QWidget* m_statusProgress = nullptr;  // the spinner's place
  StatusSpinner* m_statusProgress2 = nullptr;
  std::array<QAbstractButton*, 2> m_blurModeBtns{};
  std::array<QAbstractButton*, 3> m_brushBtns{};
  std::array<QAbstractButton*, 7> m_levelBtns{};
  QAbstractButton* m_moveRectangleBtn = nullptr;
  QAbstractButton* m_fitBtn = nullptr;
  QAbstractButton* m_normalBtn = nullptr;
  QAbstractButton* m_clearBtn = nullptr;
  QAbstractButton* m_tutorialBtn = nullptr;
  QSlider* m_radiusSlider = nullptr;
  QLabel* m_radiusLabel = nullptr;
  QPointer<QMessageBox> m_alert;
  QPointer<QMessageBox> m_importAlert;
  QList<QAction*> m_menuActions;
  QList<QAction*> m_documentActions;  // Undo, Redo, Paste
  QList<QPointer<QMenu>> m_menus;

  int m_pluginID = 0;
  void* m_SKContext = nullptr;
  float m_fScale = 1.0f;
  bool m_bRightMouseDown = false;
  bool m_viewInitialised = false;
  bool m_importing = false;
  // The newest open request made during an import.
  std::function<void()> m_waitingRequest;
};
