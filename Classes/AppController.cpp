/*
 * Drives the application's one window: the constructor routes files forwarded through the
 * single-instance lock into openFiles, and launch builds the window and menus but starts the scene
 * only in finishLaunching, once the GL view reports its context. Menu commands call into
 * AppDelegate inside a DocumentGlScope. Files from outside wait in m_pendingFiles and are posted
 * as "openImage" only once something observes that name. Saves flush the working document and copy
 * it through WholeFileWriter, and a close requested from the close alert waits for that save's
 * outcome in m_bCloseWindow. shutdown tears everything down in a fixed order, runs only once
 * thanks to m_shutDown, and is also called by the destructor.
 */
#include "AppController.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <filesystem>
#include <optional>

#include "AppDelegate.h"
#include "CIEAGLView.h"
#include "Director.h"
#include "DrawView.h"
#include "EditBox.h"
#include "FileNames.h"
#include "ImageDecoder.h"
#include "DocumentGlScope.h"
#include "InstanceLock.h"
#include "LineEditField.h"
#include "MainView.h"
#include "OffWindowThread.h"
#include "PathHelpers.h"
#include "SaveTargetDialog.h"
#include "WholeFileWriter.h"
#include "WindowNotificationCenter.h"

namespace {

// Set by launch; current() returns it, and shutdown and the destructor clear it only while it
// still points at that controller.
AppController* g_current = nullptr;

// Delay before a follow-up step, the rate prompt or a save started from an alert, so it runs after
// the current dialog has closed.
constexpr int kDelayedSaveMs = 500;
// Cap on the RecentDocuments list; entries past the tenth are dropped from the end.
constexpr int kMaxRecentDocuments = 10;

// Converts a Qt path to the local 8-bit file name encoding, for std::filesystem and the C-string
// document calls.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A FIFO or a device would block the copy or the decoder.
bool isRegularFile(const QString& path) {
  // With the error_code overload nothing throws: a missing or unreadable path just gives false.
  std::error_code ec;
  return std::filesystem::is_regular_file(localPath(path), ec);
}

bool sameFile(const QString& a, const std::string& b) {
  // Also non-throwing: when either path does not exist or cannot be checked, the result is false,
  // so a save to a new file is not taken for the working document.
  std::error_code ec;
  return std::filesystem::equivalent(localPath(a), b, ec);
}

// The document file a chosen name writes: ".skdb" appended when missing.
QString documentFileFor(const QString& chosen) {
  // The test ignores case, so "Pic.SKDB" is kept unchanged rather than becoming "Pic.SKDB.skdb".
  return chosen.endsWith(QStringLiteral(".skdb"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".skdb");
}

}  // namespace

// The lock is optional; when it is present, each batch of files it receives is opened, and then
// the window is brought to the front.
AppController::AppController(ModuleProvider provider, std::unique_ptr<InstanceLock> lock)
    : m_moduleProvider(std::move(provider)),
      m_instanceLock(std::move(lock)),
      m_title(QCoreApplication::applicationName()) {
  if (m_instanceLock) {
    connect(m_instanceLock.get(), &InstanceLock::filesReceived, this, [this](const QByteArrayList& paths, qint64 at) {
      openFiles(paths, at);
      if (!m_window) return;
      // Clears only the minimised bit, so a full-screen state the window is in is kept.
      m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
      m_window->raise();
      m_window->activateWindow();
    });
  }
}

AppController::~AppController() {
  // Does nothing more when shutdown already ran, since m_shutDown is then set.
  shutdown();
  if (g_current == this) g_current = nullptr;
}

AppController* AppController::current() { return g_current; }

QRect AppController::mainWindowFrame(const QRect& visible) {
  // Kept as double so that halving an odd size is not truncated before the offset is taken.
  const double x = visible.x(), y = visible.y(), w = visible.width(), h = visible.height();
  const int width = int(w * 4 / 5);
  const int height = int(h * 4 / 5);
  // Worked case: a 1920x1080 area at (0,0) gives 1536x864 at (960-768, 540-432) = (192,108),
  // centred.
  return QRect(int(w * 0.5 + x - width * 0.5), int(h * 0.5 + y - height * 0.5), width, height);
}

// Order matters: observers exist before the window can send notifications, the menus exist before
// updateMenuStates touches their actions, and the delegate exists before glReady can trigger
// finishLaunching.
void AppController::launch() {
  g_current = this;
  registerObservers();
  m_bCloseWindow = false;
  buildWindow();
  buildMenus();
  updateMenuStates();
  m_appDelegate = std::make_unique<AppDelegate>(m_glView->sceneView());
  // The scene and the document make GL objects: they start once the view's context exists.
  connect(m_glView, &CIEAGLView::glReady, this, &AppController::finishLaunching, Qt::QueuedConnection);
  // Each resize reaches the scene in view pixels inside the document's GL scope; the delegate
  // already exists at this point, so resizes that come before launch finishes reach it as well.
  connect(m_glView, &CIEAGLView::sizeChanged, this, [this](QSize size) {
    DocumentGlScope scope;
    if (m_appDelegate) m_appDelegate->viewResized({float(size.width()), float(size.height())});
  });
  m_window->show();
  m_window->raise();
  m_window->activateWindow();
  imageio::startDecoderHelper();
  // Made now, so that a folder that cannot be made is reported at start.
  getTemporaryDirectory();
}

// Every name gets an observer; an entry with a null handler gets an empty lambda, so its
// notification is accepted and ignored.
void AppController::registerObservers() {
  struct Observer {
    const char* name;
    void (AppController::*handler)(const QVariant&);
  };
  static constexpr Observer kObservers[] = {
      {"closeToolPanel", nullptr},
      {"closeColorPanel", nullptr},
      {"closeLayerPanel", nullptr},
      {"importBackgroundImage", nullptr},
      {"clearLayer", nullptr},
      {"addMouseTrackingArea", nullptr},
      {"removeMouseTrackingArea", &AppController::removeMouseTrackingArea},
      {"setSketoraState", nullptr},
      {"setWindowTitle", &AppController::setWindowTitle},
      {"alertApplyTransform", nullptr},
      {"showAlert", &AppController::showAlert},
  };
  WindowNotificationCenter& center = WindowNotificationCenter::shared();
  for (const auto& o : kObservers) {
    if (o.handler) {
      center.addObserver(this, o.name, o.handler);
    } else {
      center.addObserver(this, o.name, [](const QVariant&) {});
    }
  }
}

void AppController::buildWindow() {
  // With no primary screen the frame comes from an empty rectangle, which gives a zero-sized
  // window at the origin.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect frame = mainWindowFrame(screen ? screen->availableGeometry() : QRect());
  // Titled, closable and miniaturizable: no maximise button, fixed size.
  m_window = std::make_unique<QMainWindow>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                                        Qt::WindowCloseButtonHint);
  m_window->setWindowTitle(QCoreApplication::applicationName());
  // Parented to the window, which deletes it; that is why m_glView is a plain pointer.
  m_glView = new CIEAGLView(m_window.get());
  // The painting tools reach the window through these, should any be built.
  tools::ToolHost::install(&m_toolHost);
  scene::EditBox::setNativeFieldFactory(LineEditField::factory(m_glView));
  m_window->setCentralWidget(m_glView);
  m_window->setGeometry(frame);
  // Minimum and maximum are both set to the frame size; toggleFullScreen lifts these limits and
  // exitFullScreen sets them again.
  m_window->setFixedSize(frame.size());
  // The filter turns a close of this window into quitting the application; see eventFilter.
  m_window->installEventFilter(this);
}

// The application-menu actions get empty texts here; initMenu fills them in once the scene has
// started.
void AppController::buildMenus() {
  QMenuBar* bar = m_window->menuBar();
  QMenu* app = bar->addMenu(QCoreApplication::applicationName());
  m_aboutMenu = app->addAction(QString(), this, &AppController::about);
  app->addSeparator();
  m_hideMenu = app->addAction(QString(), m_window.get(), &QWidget::showMinimized);
  m_quitMenu = app->addAction(QString(), qApp, &QCoreApplication::quit);
  m_quitMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
  m_importAction = edit->addAction(QStringLiteral("Import Image..."), this, &AppController::importImage);

  QMenu* painting = bar->addMenu(QStringLiteral("Painting"));
  m_saveAction = painting->addAction(QStringLiteral("Save Painting"), this, &AppController::saveButtonPressed);
  m_saveAsAction =
      painting->addAction(QStringLiteral("Save Painting As..."), this, &AppController::saveAsButtonPressed);
  painting->addSeparator();
  m_undoAction = painting->addAction(QStringLiteral("Undo Painting Step"), this, &AppController::undo);
  m_redoAction = painting->addAction(QStringLiteral("Redo Painting Step"), this, &AppController::redo);
  painting->addSeparator();
  m_moveActions[0] = painting->addAction(QStringLiteral("Move View Left"), this, &AppController::canvasZoomLeft);
  m_moveActions[1] = painting->addAction(QStringLiteral("Move View Right"), this, &AppController::canvasZoomRight);
  m_moveActions[2] = painting->addAction(QStringLiteral("Move View Up"), this, &AppController::canvasZoomUp);
  m_moveActions[3] = painting->addAction(QStringLiteral("Move View Down"), this, &AppController::canvasZoomDown);
  painting->addSeparator();
  m_fullScreenAction = painting->addAction(QStringLiteral("Full Screen"), this, &AppController::toggleFullScreen);
  m_fullScreenAction->setShortcut(QKeySequence(Qt::Key_F11));
  m_exitFullScreenAction =
      painting->addAction(QStringLiteral("Exit Full Screen"), this, &AppController::exitFullScreen);
  // Action states are refreshed each time Edit or Painting opens, because the plug-in can start or
  // stop without any call into this class.
  for (QMenu* menu : {edit, painting}) connect(menu, &QMenu::aboutToShow, this, &AppController::updateMenuStates);

  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  m_helpMenu = help->addAction(QString(), this, &AppController::helpMenu);
}

// Acts on the first queued glReady only; a later one, or one that arrives after shutdown, returns
// at once.
void AppController::finishLaunching() {
  if (m_launched || m_shutDown) return;
  {
    DocumentGlScope scope;
    // The scene runs first, then the plug-in is loaded and run, all inside one GL scope.
    m_appDelegate->run();
    initMenu();
    loadImageMattingPlugin();
    runPlugins();
  }
  updateMenuStates();
  m_launched = true;
  // When no canvas could be made, the window still comes up with save, import and editing turned
  // off, and an alert names the working document's path.
  if (!m_appDelegate->hasCanvas()) {
    showDocumentAlert(QStringLiteral("The working document could not be created."),
                      QFile::decodeName(m_appDelegate->getWorkingDocumentPath().c_str()));
  }
  emit launched();
}

void AppController::initMenu() {
  const QString name = QCoreApplication::applicationName();
  m_aboutMenu->setText(QStringLiteral("About %1").arg(name));
  m_hideMenu->setText(QStringLiteral("Hide %1").arg(name));
  m_quitMenu->setText(QStringLiteral("Quit %1").arg(name));
  m_helpMenu->setText(QStringLiteral("%1 Help").arg(name));
}

void AppController::loadImageMattingPlugin() {
  // A provider that yields null leaves the plug-in unloaded, but runPlugins still asks for
  // kPluginID whenever a provider exists.
  SK_PLUGIN_MODULE* module = m_moduleProvider ? m_moduleProvider() : nullptr;
  if (module) m_appDelegate->loadPlugin(*module, m_window.get());
}

void AppController::runPlugins() {
  if (m_moduleProvider) m_appDelegate->runPlugin(kPluginID);
}

void AppController::updateMenuStates() {
  // Returns once the window is gone, as it is after shutdown.
  if (!m_window) return;
  const bool canvas = m_appDelegate && m_appDelegate->hasCanvas();
  // The plug-in's marker, scribbles and cut-out would fall out of step with the document.
  const bool editable = canvas && !m_appDelegate->isPluginRunning();
  for (QAction* action : {m_importAction, m_undoAction, m_redoAction}) action->setEnabled(editable);
  for (QAction* action : m_moveActions) action->setEnabled(editable);
  // Saving needs only a canvas, so the document can be saved while the plug-in runs.
  m_saveAction->setEnabled(canvas);
  m_saveAsAction->setEnabled(canvas);
  // Exit Full Screen is on only in full screen; the Full Screen action stays enabled because it
  // toggles.
  m_exitFullScreenAction->setEnabled(m_fullScreen);
}

// Asks at times 5 then 3: the second is dropped. Asks at 3 then 5: the files of 5 replace those of
// 3. Equal times pass the test, so a repeat at the same time replaces the list.
void AppController::openFiles(const QByteArrayList& paths, qint64 askedAt) {
  // A later start slow to hand its files over was asked before the files already taken.
  if (paths.isEmpty() || askedAt < m_newestAsk) return;
  m_newestAsk = askedAt;
  m_pendingFiles.clear();
  // Reversed: paths a, b, c become c, b, a, with c at the head.
  for (auto path = paths.rbegin(); path != paths.rend(); ++path) m_pendingFiles += FileNames::absolute(*path);
  // Only one hook is installed at a time; a later ask only replaces m_pendingFiles, which that
  // single queued flush then posts.
  if (m_openImageHookSet || m_shutDown) return;
  m_openImageHookSet = true;
  // The plug-in observes "openImage" only once it runs; the files wait for it. The hook runs
  // inside the registration: the post waits for the event loop.
  WindowNotificationCenter::shared().setFirstObserverHook(
      "openImage", [this] { QMetaObject::invokeMethod(this, &AppController::flushOpenFiles, Qt::QueuedConnection); });
}

void AppController::flushOpenFiles() {
  // Cleared first, so a later openFiles installs a fresh hook.
  m_openImageHookSet = false;
  if (m_shutDown || m_pendingFiles.isEmpty()) return;
  // std::exchange empties the pending list before the post, so files that arrive during the post
  // start a new batch.
  const QByteArrayList paths = std::exchange(m_pendingFiles, {});
  WindowNotificationCenter::shared().post("openImage", QVariant::fromValue(paths));
}

void AppController::about() {
  const QString name = QCoreApplication::applicationName();
  QMessageBox::about(m_window.get(), QStringLiteral("About %1").arg(name),
                     QStringLiteral("%1 %2").arg(name, QCoreApplication::applicationVersion()));
}

void AppController::undo() {
  DocumentGlScope scope;
  m_appDelegate->undo();
}

void AppController::redo() {
  DocumentGlScope scope;
  m_appDelegate->redo();
}

// Built from the decoder's readable extensions on each call; openFile and importImage both use it.
QStringList AppController::imageTypes() {
  QStringList types;
  for (const std::string& type : imageio::readableExtensions()) types += QString::fromStdString(type);
  return types;
}

// Examples: "/home/u/my.photo.skdb" gives "my"; "/tmp/.hidden" has its dot at 0 and gives an empty
// title.
QString AppController::titleForPath(const QString& path) {
  const QString name = path.section('/', -1);
  const qsizetype dot = name.indexOf('.');
  return dot < 0 ? name : name.left(dot);
}

// Linux names are case-sensitive: only the suffix test looks at the lower-cased path.
bool AppController::openFile(const QString& path) {
  // The window holds input while an import waits for its decode; a drop still comes, untaken.
  if (m_importing) return false;
  if (!m_appDelegate || !isRegularFile(path)) {
    showDocumentAlert(QStringLiteral("The file could not be opened."), path);
    return false;
  }
  // The lower-case copy serves only the suffix tests; the original path is what gets opened, so
  // case-sensitive names still resolve.
  const QString lower = path.toLower();
  const QStringList types = imageTypes();
  qInfo().noquote() << QStringLiteral("arrayImageTypes:(%1)").arg(types.join(QStringLiteral(", ")));
  for (const QString& type : types) {
    // The first matching type decides, and that branch returns whether or not the import succeeds,
    // so such a name is never tried as a document.
    if (!lower.endsWith(type)) continue;
    const bool imported = importImageFile(localPath(path));
    if (!imported) showDocumentAlert(QStringLiteral("The image could not be imported."), path);
    return imported;
  }
  // Tested after the image types, so a name ending in an image extension never reaches the
  // document open.
  if (lower.endsWith(QStringLiteral("skdb"))) {
    bool opened = false;
    {
      DocumentGlScope scope;
      opened = m_appDelegate->openDocument(localPath(path).c_str());
    }
    // Refreshed on both outcomes, before any alert is shown.
    updateMenuStates();
    if (!opened) {
      showDocumentAlert(QStringLiteral("The document could not be opened."), path);
      return false;
    }
    m_title = titleForPath(path);
    // Stored as an absolute path, so one file reached through different relative forms appears
    // only once.
    addRecentDocument(QFileInfo(path).absoluteFilePath());
    return true;
  }
  showDocumentAlert(QStringLiteral("The file could not be opened."), path);
  return false;
}

// No menu lists them: a ".skdb" chosen there would reach the plug-in, which takes photos only.
void AppController::addRecentDocument(const QString& path) {
  QSettings settings;
  QStringList recent = settings.value(QStringLiteral("RecentDocuments")).toStringList();
  // Removing before prepending moves an existing entry to the front instead of listing it twice:
  // [b, a, c] with a gives [a, b, c].
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kMaxRecentDocuments) recent.removeLast();
  settings.setValue(QStringLiteral("RecentDocuments"), recent);
}

// Opened window-modal with open(), so the call returns at once. The box deletes itself when
// closed, which turns m_documentAlert null. A second alert replaces the pointer while the first
// box stays on screen.
void AppController::showDocumentAlert(const QString& message, const QString& info) {
  auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), message, QMessageBox::Ok,
                              m_window.get());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setInformativeText(info);
  m_documentAlert = box;
  box->open();
}

// The painting tools' alerts: "OK" only, nothing waits for the answer.
void AppController::showAlert(const QVariant& object) {
  // Without a window there is nothing to parent the box to, so the request is dropped.
  if (!m_window) return;
  // The payload is read as a map with "message" and "informative" keys; a missing key gives empty
  // text.
  const QVariantMap texts = object.toMap();
  auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(),
                              texts.value(QStringLiteral("message")).toString(), QMessageBox::Ok, m_window.get());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setInformativeText(texts.value(QStringLiteral("informative")).toString());
  box->open();
}

QFileDialog* AppController::makeSavePanel() {
  // The replace question must name the file written: "photo" writes photo.skdb.
  auto* panel = new SaveTargetDialog(m_window.get(), documentFileFor);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setWindowModality(Qt::WindowModal);
  panel->setNameFilter(QStringLiteral("skdb (*.skdb)"));
  panel->setDefaultSuffix(QStringLiteral("skdb"));
  // While m_panel is non-null, the save and import commands return at once; it turns null when the
  // panel deletes itself on close.
  m_panel = panel;
  return panel;
}

// The user's previous file stays whole until the new copy is complete on disk: the copy goes to
// a temporary file beside it, is synced and renamed over it.
bool AppController::writeDocument(const QString& path) {
  DrawView* drawView = m_appDelegate ? m_appDelegate->drawView() : nullptr;
  QString error;
  if (!drawView || !drawView->hasCanvas()) {
    error = QStringLiteral("no working document");
  } else if (sameFile(path, drawView->getWorkingDocumentPath())) {
    error = QStringLiteral("the file is the working document itself");
  } else {
    // The scope covers only the flush; the copy below works on files, not on the scene.
    DocumentGlScope scope;
    // The writer's queued cells and events belong in the copy.
    if (Doc_Flush(drawView->canvas()) != 0) {
      // Work the file could not store stays queued; a copy without it would lose it.
      char why[DOC_STRING_MAX] = "";
      Doc_GetStoreFailure(drawView->canvas(), why);
      error = QStringLiteral("the working document could not be written out");
      // The reason is appended only when the store wrote one.
      if (why[0]) error += QStringLiteral(": ") + QString::fromUtf8(why);
    }
  }
  if (error.isEmpty()) {
    QFile source(QFile::decodeName(drawView->getWorkingDocumentPath().c_str()));
    WholeFileWriter target(path);
    if (!source.open(QIODevice::ReadOnly)) {
      error = source.errorString();
    } else if (!target.open()) {
      error = target.errorString();
    } else {
      QByteArray chunk;
      // Reads in 1 MiB chunks. An empty read ends the loop both at end of file and on a read
      // error; the next check tells the two apart.
      while (error.isEmpty() && !(chunk = source.read(1 << 20)).isEmpty()) {
        if (!target.write(chunk)) error = target.errorString();
      }
      if (error.isEmpty() && source.error() != QFileDevice::NoError) error = source.errorString();
      // Reached only when every chunk was written and the read ended without error.
      if (error.isEmpty() && !target.commit()) error = target.errorString();
    }
  }
  if (error.isEmpty()) return true;
  qWarning().noquote() << QStringLiteral("Error saving: %1").arg(error);
  // The alert shows the target path and the error on separate lines.
  showDocumentAlert(QStringLiteral("The document could not be saved."), QStringLiteral("%1\n%2").arg(path, error));
  return false;
}

// On success the saved file becomes the document path, so the next Save writes there without a
// panel, and the changed flag is cleared.
bool AppController::saveAs(const QString& chosen) {
  const QString path = documentFileFor(chosen);
  if (!writeDocument(path)) return false;
  m_title = titleForPath(path);
  m_appDelegate->setDocumentChanged(false);
  m_appDelegate->setDocumentPath(localPath(path).c_str());
  return true;
}

// A failed save cancels a pending close: the window would go with the user's work unsaved.
void AppController::closeIfPending(bool saved) {
  // Only the close alert's save choice sets m_bCloseWindow; it is cleared on both outcomes, so a
  // later, unrelated save never closes the window.
  if (!m_bCloseWindow) return;
  m_bCloseWindow = false;
  if (saved && m_window) m_window->close();
}

void AppController::saveButtonPressed() {
  if (!m_appDelegate || !m_appDelegate->hasCanvas() || m_panel) return;
  const QString documentPath = QFile::decodeName(m_appDelegate->getDocumentPath().c_str());
  // A document path that still exists on disk is saved directly; otherwise (never saved, or the
  // file is gone) a panel asks for a name.
  if (!documentPath.isEmpty() && QFileInfo::exists(documentPath)) {
    const bool saved = writeDocument(documentPath);
    if (saved) m_appDelegate->setDocumentChanged(false);
    closeIfPending(saved);
    if (saved) rateApp();
    return;
  }
  QFileDialog* panel = makeSavePanel();
  panel->setWindowTitle(QStringLiteral("Save Painting"));
  // An empty name starts the panel with no file name filled in.
  panel->selectFile(QString());
  connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
    const QStringList files = panel->selectedFiles();
    const bool accepted = result == QDialog::Accepted && !files.isEmpty();
    const bool saved = accepted && saveAs(files.first());
    if (saved) QTimer::singleShot(kDelayedSaveMs, this, &AppController::rateApp);
    // A cancel counts like a save here: closeIfPending(true) closes the window when a close is
    // pending. Only a chosen file whose write fails keeps it open.
    closeIfPending(saved || !accepted);
  });
  panel->open();
}

void AppController::saveAsButtonPressed() {
  if (!m_appDelegate || !m_appDelegate->hasCanvas() || m_panel) return;
  QFileDialog* panel = makeSavePanel();
  panel->setWindowTitle(QStringLiteral("Save Painting As"));
  connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
    const QStringList files = panel->selectedFiles();
    const bool accepted = result == QDialog::Accepted && !files.isEmpty();
    const bool saved = accepted && saveAs(files.first());
    if (saved || !accepted) QTimer::singleShot(kDelayedSaveMs, this, &AppController::rateApp);
    closeIfPending(saved || !accepted);
  });
  panel->open();
}

// Qt's name filters are case-sensitive on Linux: each type in both cases.
void AppController::importImage() {
  // The same gates as the menu item, plus a refusal while any panel is open.
  if (!m_appDelegate || !m_appDelegate->hasCanvas() || m_appDelegate->isPluginRunning() || m_panel) return;
  QStringList patterns;
  // "png" gives "*.png" and "*.PNG".
  for (const QString& type : imageTypes()) patterns << "*." + type << "*." + type.toUpper();
  auto* panel = new QFileDialog(m_window.get(), QStringLiteral("Import Image"));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setWindowModality(Qt::WindowModal);
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  panel->setFileMode(QFileDialog::ExistingFile);
  panel->setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(' ')));
  // fileSelected fires only when the panel is accepted, so a cancel does nothing; the panel
  // deletes itself when closed.
  connect(panel, &QFileDialog::fileSelected, this, [this](const QString& file) {
    const bool imported = importImageFile(localPath(file));
    if (!imported) showDocumentAlert(QStringLiteral("The image could not be imported."), file);
  });
  m_panel = panel;
  panel->open();
}

// The copy and its decode run off the window's thread, which goes on drawing: the decoder helper
// may be slow, or stalled.
bool AppController::importImageFile(const std::string& path) {
  // m_importing refuses a second import while one waits; openFile checks it too, before it would
  // show any alert.
  if (!m_appDelegate || !m_appDelegate->drawView() || m_importing) return false;
  std::optional<ImportedPicture> picture;
  {
    // The rollback restores false when the block ends, however it is left.
    const QScopedValueRollback<bool> waiting(m_importing, true);
    // The lambda stores its result in picture by reference, and picture is read after this call
    // returns.
    runOffWindowThread([&] { picture = MainView::prepareImport(path.c_str()); });
  }
  // A failed decode leaves picture empty, and no GL work is done.
  if (!picture) return false;
  // The scene is entered only after the decode, back on the window's thread.
  DocumentGlScope scope;
  return m_appDelegate->importPicture(*picture);
}

void AppController::canvasZoomLeft() {
  DocumentGlScope scope;
  m_appDelegate->canvasZoomLeft();
}

void AppController::canvasZoomRight() {
  DocumentGlScope scope;
  m_appDelegate->canvasZoomRight();
}

void AppController::canvasZoomUp() {
  DocumentGlScope scope;
  m_appDelegate->canvasZoomUp();
}

void AppController::canvasZoomDown() {
  DocumentGlScope scope;
  m_appDelegate->canvasZoomDown();
}

// Full screen is our own flag: without a window manager Qt's state does not follow, and a resize
// clears it.
void AppController::toggleFullScreen() {
  if (m_fullScreen) {
    exitFullScreen();
    return;
  }
  // The fixed-size geometry is kept so that exitFullScreen can restore both size and position.
  m_normalGeometry = m_window->geometry();
  m_fullScreen = true;
  // The fixed size set in buildWindow would otherwise pin the window to its frame.
  m_window->setMinimumSize(0, 0);
  m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  m_window->showFullScreen();
  updateMenuStates();
}

void AppController::exitFullScreen() {
  if (!m_fullScreen) return;
  m_fullScreen = false;
  m_window->showNormal();
  // Re-applies the size and position saved on entry, e.g. 1536x864 at (192,108) on a 1920x1080
  // screen.
  m_window->setFixedSize(m_normalGeometry.size());
  m_window->setGeometry(m_normalGeometry);
  updateMenuStates();
}

void AppController::helpMenu() {
  const QUrl url = getTutorialUrl();
  // An invalid URL skips the open attempt and goes straight to the alert.
  if (url.isValid() && QDesktopServices::openUrl(url)) return;
  // With no browser to start, the user can still open the page by hand.
  showDocumentAlert(QStringLiteral("The help page could not be opened."),
                    url.isLocalFile() ? url.toLocalFile() : url.toString());
}

void AppController::rateApp() {
  // NoRate is set once the user rates or declines; "Remind me later" and Escape leave it unset, so
  // the prompt can come back after a later save.
  if (QSettings().value(QStringLiteral("NoRate"), false).toBool()) return;
  // One prompt at a time: a box that has been hidden or deleted does not block a new one.
  if (m_pAlertRate && m_pAlertRate->isVisible()) return;
  auto* box = new QMessageBox(m_window.get());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setText(QStringLiteral("Rate the app please"));
  box->setInformativeText(
      QStringLiteral("If you enjoy using Tamlivo,would you mind taking a moment to rate it?Thanks for your support!"));
  QPushButton* rate = box->addButton(QStringLiteral("Rate it now"), QMessageBox::AcceptRole);
  QPushButton* noThanks = box->addButton(QStringLiteral("No,thanks"), QMessageBox::RejectRole);
  QPushButton* later = box->addButton(QStringLiteral("Remind me later"), QMessageBox::ActionRole);
  box->setDefaultButton(rate);
  box->setEscapeButton(later);
  connect(box, &QMessageBox::finished, this, [this, box, rate, noThanks] {
    const QAbstractButton* clicked = box->clickedButton();
    // Maps the buttons to alertDidEnd's codes: "Rate it now" 1, "No,thanks" 0, "Remind me later"
    // or Escape -1.
    alertDidEnd(box, clicked == rate ? 1 : clicked == noThanks ? 0 : -1);
  });
  m_pAlertRate = box;
  box->open();
}

void AppController::alertDidEnd(QMessageBox* alert, int returnCode) {
  if (!alert) return;
  // Each tracked alert is matched by pointer; a QPointer whose box was deleted is null and cannot
  // equal the non-null alert.
  if (alert == m_pAlertNewImage) {
    if (returnCode == 0) {
      {
        DocumentGlScope scope;
        m_appDelegate->newImage();
      }
      updateMenuStates();
      m_title = QStringLiteral("Untitled");
    } else if (returnCode == 1) {
      // Deferred so that the save panel opens after this alert has closed.
      QTimer::singleShot(kDelayedSaveMs, this, &AppController::saveButtonPressed);
    }
  }
  if (alert == m_pAlertCloseWindow) {
    if (returnCode == 0) {
      m_window->close();
    } else if (returnCode == 1) {
      // The save closes the window when it ends.
      m_bCloseWindow = true;
      QTimer::singleShot(kDelayedSaveMs, this, &AppController::saveButtonPressed);
    }
  }
  if (alert == m_pAlertClearLayer && returnCode == 1) {
    DocumentGlScope scope;
    m_appDelegate->clearLayer();
  }
  // Rating and declining both set NoRate; only rating opens the page.
  if (alert == m_pAlertRate && (returnCode == 0 || returnCode == 1)) {
    QSettings().setValue(QStringLiteral("NoRate"), true);
    const QUrl page = getRatingUrl();
    if (returnCode == 1 && page.isValid()) QDesktopServices::openUrl(page);
  }
}

void AppController::refrsheToolTipAreaImp(const QRectF& rect, const QString& text, int key, bool enable) {
  // Does nothing once shutdown has cleared m_glView.
  if (m_glView) m_glView->refreshTooltipArea(rect, text, key, enable);
}

void AppController::removeMouseTrackingArea(const QVariant& object) {
  // The payload's "key" entry names the area; a missing key gives an empty name.
  if (m_glView) m_glView->removeTrackingAreaForKey(object.toMap().value(QStringLiteral("key")).toString());
}

// Only the stored title changes; the window's title bar is not touched.
void AppController::setWindowTitle(const QVariant& object) { m_title = object.toString(); }

bool AppController::eventFilter(QObject* watched, QEvent* event) {
  // Closing the window ends the program.
  if (watched == m_window.get() && event->type() == QEvent::Close) QCoreApplication::quit();
  // The event still goes on to the base filter, which passes it through, so the close itself is
  // not blocked.
  return QObject::eventFilter(watched, event);
}

void AppController::shutdown() {
  // Scene objects are released inside a GL scope while the view and its context still exist; only
  // after that are the global hooks cleared and the window that owns the view destroyed.
  if (m_shutDown) return;
  m_shutDown = true;
  WindowNotificationCenter& center = WindowNotificationCenter::shared();
  if (m_openImageHookSet) center.removeFirstObserverHook("openImage");
  {
    DocumentGlScope scope;
    if (m_appDelegate) m_appDelegate->releaseMainView();
    center.removeObservers(this);
    scene::Director::shared().purge();
  }
  tools::ToolHost::install(nullptr);
  scene::EditBox::setNativeFieldFactory(nullptr);
  // The view frees the scene kit's GL objects with its own context current.
  m_glView = nullptr;
  if (m_window) m_window->removeEventFilter(this);
  // Destroying the window also deletes the view, which is why m_glView was cleared just above.
  m_window.reset();
  // The delegate goes after the window; its main view was already released in the scoped block.
  m_appDelegate.reset();
  // The temporary folder made during launch is removed, then the lock is released.
  removeTemporaryDirectory();
  m_instanceLock.reset();
  if (g_current == this) g_current = nullptr;
}
