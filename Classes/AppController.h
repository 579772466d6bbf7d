#pragma once
// The application controller: builds the one window (four fifths of the primary screen's available
// area, centred, fixed size) with the painting view as central widget and the menu bar [Tamlivo,
// Edit, Painting, Help], starts the scene once the view's GL context exists, answers the menu
// commands, hands files to the plug-in as "openImage", runs the rate prompt, serves the window
// notifications of the scene side, and shuts everything down in order.
//
// The window notification centre's observers it registers (target: the controller):
// "closeToolPanel", "closeColorPanel", "closeLayerPanel", "importBackgroundImage", "clearLayer",
// "addMouseTrackingArea", "removeMouseTrackingArea", "setSketoraState", "setWindowTitle",
// "alertApplyTransform", "showAlert"; only "removeMouseTrackingArea", "setWindowTitle" and
// "showAlert" (a window-modal alert with "OK") act.
//
// Main thread only. startTamlivo makes it; every entry into the scene runs in a DocumentGlScope.

#include <QAction>
#include <QByteArrayList>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "docapi.h"
#include "ShellToolHost.h"

class AppDelegate;
class CIEAGLView;
class InstanceLock;

// Gives the focus plug-in's module record, or null.
using ModuleProvider = std::function<SK_PLUGIN_MODULE*()>;

class AppController : public QObject {
  Q_OBJECT

 public:
  // The plug-in module that launch registers and runs.
  static constexpr int kPluginID = 3;

  AppController(ModuleProvider provider, std::unique_ptr<InstanceLock> lock);
  ~AppController() override;

  // The live controller, or null.
  static AppController* current();

  // The window's client rectangle for a screen's available geometry.
  static QRect mainWindowFrame(const QRect& visible);

  // Registers the observers, builds and shows the window; the scene starts once the painting
  // view's context exists, then launched() is emitted.
  void launch();
  bool isLaunched() const { return m_launched; }

  QMainWindow* window() const { return m_window.get(); }
  CIEAGLView* glView() const { return m_glView; }
  AppDelegate* appDelegate() const { return m_appDelegate.get(); }
  // Null when the program runs without the single-instance lock.
  InstanceLock* instanceLock() const { return m_instanceLock.get(); }
  // The document's title: the application name until a document names it. The window manager's
  // title bar keeps showing the application name.
  QString title() const { return m_title; }
  void setTitle(const QString& title) { m_title = title; }
  bool isFullScreen() const { return m_fullScreen; }

  // Files opened from outside (command line, a later start), as the system's bytes, asked at
  // askedAt (InstanceLock::startTime): posted once as "openImage" with their absolute paths, from
  // the event loop, once something observes "openImage". Only the newest ask is kept, whatever
  // order asks arrive in: an older one that arrives later is dropped. Its files go newest first,
  // the one named last at the head, where the plug-in opens it: what a user who opened them in
  // that order sees last.
  void openFiles(const QByteArrayList& paths, qint64 askedAt);

  // A file handed over by the painting view's drop: an image is imported, a ".skdb" painting
  // document opened (title, recent documents). False, after an alert naming the path, when it is
  // taken neither way; a path that is not a regular file is refused at once. False without an
  // alert while an import waits for its decode.
  bool openFile(const QString& path);
  // The lower-case extensions import takes, as "arrayImageTypes" logs them.
  static QStringList imageTypes();
  // The title a document file gives: its name up to the first ".".
  static QString titleForPath(const QString& path);

  // The open or save panel while one is shown, and the last alert of a document or of the help
  // page; null otherwise.
  QFileDialog* panel() const { return m_panel; }
  QMessageBox* documentAlert() const { return m_documentAlert; }

  // Menu commands.
  void about();
  void undo();
  void redo();
  void saveButtonPressed();
  void saveAsButtonPressed();
  void importImage();
  void canvasZoomLeft();
  void canvasZoomRight();
  void canvasZoomUp();
  void canvasZoomDown();
  void toggleFullScreen();
  void exitFullScreen();
  // Opens the tutorial page in the browser; when none can be started, an alert says where it is.
  void helpMenu();
  // Import, the saves, undo, redo and the moves need a canvas; while the plug-in runs, import,
  // undo, redo and the moves are off, since they would change the document behind it.
  void updateMenuStates();

  // The rate prompt (window-modal), unless the user default "NoRate" is set.
  void rateApp();
  QMessageBox* rateAlert() const { return m_pAlertRate; }
  // returnCode: 1 the default button, 0 the alternate one, -1 the other one or none.
  void alertDidEnd(QMessageBox* alert, int returnCode);

  void refrsheToolTipAreaImp(const QRectF& rect, const QString& text, int key, bool enable);

  // Releases the scene, the window, the temporary folder and the lock, in that order; on
  // aboutToQuit. Later calls do nothing.
  void shutdown();

 signals:
  void launched();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void registerObservers();
  void buildWindow();
  void buildMenus();
  void finishLaunching();
  void initMenu();
  void loadImageMattingPlugin();
  void runPlugins();
  void flushOpenFiles();
  void removeMouseTrackingArea(const QVariant& object);
  // Window-modal alert with the message and an informative text; kept in documentAlert().
  void showDocumentAlert(const QString& message, const QString& info);
  QFileDialog* makeSavePanel();
  // Flush, then an atomic copy of the working document over path; false (logged, alert) on error.
  bool writeDocument(const QString& path);
  // Writes the document to the chosen file (".skdb" appended when missing) and takes its name.
  bool saveAs(const QString& chosen);
  void closeIfPending(bool saved);
  void addRecentDocument(const QString& path);
  void setWindowTitle(const QVariant& object);
  void showAlert(const QVariant& object);
  // Imports a picture file as an image layer, decoded off the window's thread; false when it
  // cannot be, or while another import waits for its decode.
  bool importImageFile(const std::string& path);

  ModuleProvider m_moduleProvider;
  std::unique_ptr<InstanceLock> m_instanceLock;
  std::unique_ptr<QMainWindow> m_window;
  CIEAGLView* m_glView = nullptr;  // owned by the window
  std::unique_ptr<AppDelegate> m_appDelegate;
  ShellToolHost m_toolHost;
  QString m_title;

  QPointer<QMessageBox> m_pAlertNewImage;
  QPointer<QMessageBox> m_pAlertCloseWindow;
  QPointer<QMessageBox> m_pAlertClearLayer;
  QPointer<QMessageBox> m_pAlertRate;
  QPointer<QMessageBox> m_documentAlert;
  QPointer<QFileDialog> m_panel;
  bool m_bCloseWindow = false;

  QAction* m_aboutMenu = nullptr;
  QAction* m_hideMenu = nullptr;
  QAction* m_quitMenu = nullptr;
  QAction* m_helpMenu = nullptr;
  QAction* m_importAction = nullptr;
  QAction* m_saveAction = nullptr;
  QAction* m_saveAsAction = nullptr;
  QAction* m_undoAction = nullptr;
  QAction* m_redoAction = nullptr;
  QAction* m_moveActions[4] = {};
  QAction* m_fullScreenAction = nullptr;
  QAction* m_exitFullScreenAction = nullptr;

  bool m_fullScreen = false;
  QRect m_normalGeometry;
  QByteArrayList m_pendingFiles;
  qint64 m_newestAsk = std::numeric_limits<qint64>::min();
  bool m_openImageHookSet = false;
  bool m_launched = false;
  bool m_shutDown = false;
  bool m_importing = false;  // an import waits for its decode
};
