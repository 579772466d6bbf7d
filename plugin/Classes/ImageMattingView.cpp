/*
 * Builds the focus plug-in's main view in code: a tool column on the left, a scribble pane and a
 * result pane side by side, a control bar under them and a status line at the bottom.
 * layoutInterface places all of them on every resize. The scribble view comes from a process-wide
 * factory that can be replaced, and it receives callbacks into this view for the brush radius,
 * marker state, import state and alerts. Menus join the host's menu bar in a delayed initView, and
 * the destructor unhooks observers and deletes the scribble view, menus and actions in a fixed
 * order.
 */
#include "ImageMattingView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "DragDropImageView.h"
#include "LoadBundleImage.h"
#include "ScribbleView.h"
#include "ShowImageView.h"
#include "StatusSpinner.h"
#include "WindowNotificationCenter.h"

namespace {

// The factory is a function-local static, so it exists before any constructor reads it; an empty
// factory means the default ScribbleView is built.
ScribbleViewFactory& scribbleViewFactory() {
  static ScribbleViewFactory factory;
  return factory;
}

// Seconds are rounded half up to milliseconds: 0.05 gives 50.
int milliseconds(double seconds) { return static_cast<int>(seconds * 1000 + 0.5); }

const QColor kToolColumnColour(18, 18, 18);
const QColor kStatusColour(221, 221, 221);

// The tag stored as a property picks the picture through buttonImage, and the click handlers read
// it back to tell which button fired.
QToolButton* imageButton(QWidget* parent, int tag, const QString& toolTip) {
  auto* button = new QToolButton(parent);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(true);
  button->setToolTip(toolTip);
  button->setProperty("tag", tag);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  setButtonImage(button, ImageMattingView::buttonImage(tag, false));
  return button;
}

QToolButton* textButton(QWidget* parent, const QString& text, const QString& toolTip) {
  auto* button = new QToolButton(parent);
  button->setFocusPolicy(Qt::NoFocus);
  button->setText(text);
  button->setToolTip(toolTip);
  button->setStyleSheet(QStringLiteral(
      "QToolButton { color: rgb(230, 230, 230); background: rgb(48, 48, 48); border: 1px solid rgb(70, 70, 70);"
      " border-radius: 3px; }"
      "QToolButton:pressed { background: rgb(80, 80, 80); }"));
  return button;
}

// setAutoFillBackground makes the palette's Window colour paint the widget; without it a plain
// child widget ignores that colour.
void fill(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QLabel* helpPanel(QWidget* parent, const QString& text) {
  auto* panel = new QLabel(text, parent);
  panel->setAlignment(Qt::AlignCenter);
  panel->setWordWrap(true);
  fill(panel, kToolColumnColour);
  panel->setStyleSheet(QStringLiteral("QLabel { color: rgb(200, 200, 200); font-size: 15px; }"));
  return panel;
}

}  // namespace

// Tags map to picture names: 101 and 102 are the two modes, 201 to 203 the brushes, 301 to 306 the
// blur levels mat-blur-0 to mat-blur-5, and 307 the level eraser. Any other tag gives an empty
// string. A selected picture adds -a, so tag 303 selected gives mat-blur-2-a.png.
QString ImageMattingView::buttonImage(int tag, bool selected) {
  QString name;
  switch (tag) {
    case 101: name = QStringLiteral("mat-blur-mode-default"); break;
    case 102: name = QStringLiteral("mat-blur-mode-high"); break;
    case 201: name = QStringLiteral("mat-paint-foreground"); break;
    case 202: name = QStringLiteral("mat-paint-background"); break;
    case 203: name = QStringLiteral("mat-paint-eraser"); break;
    case 307: name = QStringLiteral("mat-eraser"); break;
    default:
      if (tag < 301 || tag > 306) return QString();
      name = QStringLiteral("mat-blur-%1").arg(tag - 301);
  }
  return name + (selected ? QStringLiteral("-a.png") : QStringLiteral(".png"));
}

// ---- types ----------------------------------------------------------------------------------------

const QStringList& ImageMattingView::openImageTypes() {
  static const QStringList types{
      "png", "PNG", "bmp", "BMP", "jpg", "jpeg", "JPG", "JPEG", "JPE", "jpe", "pbm", "PBM", "PGM", "pgm",
      "PPM", "ppm", "TIFF", "tiff", "TIF", "tif", "EXR", "exr", "JP2", "jp2", "RAW", "raw", "ARW", "arw"};
  return types;
}

bool ImageMattingView::hasOpenImageType(const QByteArray& path) {
  // Case-folded as ASCII: the types are ASCII, and the rest of a name need not be text at all.
  const QByteArray lower = path.toLower();
  for (const QString& type : openImageTypes()) {
    if (lower.endsWith(type.toLatin1())) return true;
  }
  return false;
}

void ImageMattingView::setScribbleViewFactory(ScribbleViewFactory factory) {
  // Only views built afterwards use the new factory; views already made keep their scribble view.
  scribbleViewFactory() = std::move(factory);
}

// ---- set-up ---------------------------------------------------------------------------------------

ImageMattingView::ImageMattingView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  buildInterface();
  // initView is deferred by kInitViewDelay. buildMenus looks up this->window() then and does
  // nothing if that is not a QMainWindow.
  QTimer::singleShot(milliseconds(kInitViewDelay), this, &ImageMattingView::initView);
  auto& center = WindowNotificationCenter::shared();
  // Observers are registered under this, so the destructor's single removeObservers drops all
  // three.
  center.addObserver(this, "openImage", &ImageMattingView::openImage);
  center.addObserver(this, "setZoom", &ImageMattingView::setZoomLabel);
  center.addObserver(this, "refreshInfoStatus", &ImageMattingView::refreshInfoStatus);
}

ImageMattingView::~ImageMattingView() {
  WindowNotificationCenter::shared().removeObservers(this);
  // The scribble view joins its worker first, while the result view it reaches is still there;
  // then the result view forgets it.
  delete m_scribbleView.data();
  if (m_showImageView) m_showImageView->setScribbleView(nullptr);
  // The QPointers skip menus that are already deleted. The actions are children of this view, but
  // they are deleted here, before the base destructor runs.
  for (const QPointer<QMenu>& menu : m_menus) delete menu.data();
  for (QAction* action : m_menuActions) delete action;
}

void ImageMattingView::buildInterface() {
  m_dragDropView = new DragDropImageView(this);

  m_scribblePane = new QWidget(this);
  m_resultPane = new QWidget(this);
  const ScribbleViewFactory& factory = scribbleViewFactory();
  // A factory may return null. The uses of m_scribbleView in this file check for that before
  // calling it.
  m_scribbleView = factory ? factory(m_scribblePane) : new ScribbleView(m_scribblePane);
  if (m_scribbleView) {
    // The view is reparented into the scribble pane whatever parent the factory gave it.
    m_scribbleView->setParent(m_scribblePane);
    m_scribbleView->setContentWidget(this);
    // These callbacks capture this; the destructor deletes the scribble view before this view
    // goes.
    m_scribbleView->setRadiusSliderSource([this]() -> std::optional<float> {
      if (!m_radiusSlider) return std::nullopt;
      // Slider tenths become the radius: position 20 gives 2.0, and the range 5 to 40 gives 0.5 to
      // 4.0.
      return m_radiusSlider->value() / 10.0f;
    });
    m_scribbleView->setMarkerMoveState([this] { return markerMovable(); });
    m_scribbleView->setImportPendingState([this] { return m_importing; });
    m_scribbleView->setStoreFailureAlert([this](const QString& text) { showAlert(QStringLiteral("Attention"), text); });
  }
  // Before the working views: the result view puts its controls into the bar's right half.
  m_controlBar = new QWidget(this);
  fill(m_controlBar, kToolColumnColour);
  m_controlBarRight = new QWidget(m_controlBar);
  buildWorkingViews();

  m_helpLeftView = helpPanel(this, QStringLiteral("Open, paste or drop a photo to begin.\n\n"
                                                  "Then mark the subject with the foreground brush\n"
                                                  "and the background around it."));
  m_helpRightView = helpPanel(this, QStringLiteral("The photo with its new focus shows here."));

  buildToolColumn();
  buildStatusLine();
  layoutInterface();
}

void ImageMattingView::buildToolColumn() {
  m_leftActionBgView = new QWidget(this);
  fill(m_leftActionBgView, kToolColumnColour);

  m_blurModeBtns[0] = imageButton(m_leftActionBgView, 101, QStringLiteral("Cut out the subject"));
  m_blurModeBtns[1] = imageButton(m_leftActionBgView, 102, QStringLiteral("Paint blur levels"));
  for (QAbstractButton* b : m_blurModeBtns) {
    // Each lambda captures its own button b, so it reads that button's tag when clicked.
    connect(b, &QAbstractButton::clicked, this, [this, b] { onBlurMode(b->property("tag").toInt()); });
  }

  m_defaultBlurLevelToolView = new QWidget(m_leftActionBgView);
  const QString brushTips[3] = {QStringLiteral("Foreground brush"), QStringLiteral("Background brush"),
                                QStringLiteral("Eraser")};
  for (int i = 0; i < 3; ++i) {
    QAbstractButton* b = imageButton(m_defaultBlurLevelToolView, 201 + i, brushTips[i]);
    // The brushes are stacked 36 px apart, matching the 3 × 36 height the container gets in
    // layoutInterface.
    b->setGeometry(0, i * 36, 64, 32);
    connect(b, &QAbstractButton::clicked, this, [this, b] { onDefaultModeBrush(b->property("tag").toInt()); });
    m_brushBtns[i] = b;
  }

  m_highBlurLevelToolView = new QWidget(m_leftActionBgView);
  m_highBlurLevelToolView->hide();
  // Six levels and an eraser take tags 301 to 307, stacked 26 px apart; i = 6 gets the eraser's
  // tip.
  for (int i = 0; i < 7; ++i) {
    const QString tip = i < 6 ? QStringLiteral("Blur level %1").arg(i) : QStringLiteral("Blur level eraser");
    QAbstractButton* b = imageButton(m_highBlurLevelToolView, 301 + i, tip);
    b->setGeometry(0, i * 26, 64, 24);
    connect(b, &QAbstractButton::clicked, this, [this, b] { onBlurLevelBtn(b->property("tag").toInt()); });
    m_levelBtns[i] = b;
  }

  m_radiusSlider = new QSlider(Qt::Horizontal, m_leftActionBgView);
  m_radiusSlider->setFocusPolicy(Qt::NoFocus);
  m_radiusSlider->setProperty("tag", 50);
  // Tenths of the brush's logarithmic radius.
  m_radiusSlider->setRange(5, 40);
  m_radiusSlider->setValue(20);
  m_radiusSlider->setToolTip(QStringLiteral("Brush size"));
  // With the slider's default tracking, valueChanged fires at each step of a drag, so onRadius
  // runs during the drag and not only on release.
  connect(m_radiusSlider, &QSlider::valueChanged, this, [this] { onRadius(); });
  m_radiusLabel = new QLabel(QStringLiteral("Size"), m_leftActionBgView);
  m_radiusLabel->setAlignment(Qt::AlignCenter);
  m_radiusLabel->setStyleSheet(QStringLiteral("QLabel { color: rgb(200, 200, 200); }"));

  auto* move = new QToolButton(m_leftActionBgView);
  move->setFocusPolicy(Qt::NoFocus);
  move->setAutoRaise(true);
  move->setToolTip(QStringLiteral("Move the subject rectangle"));
  move->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  setButtonImage(move, QStringLiteral("mat-move.png"));
  connect(move, &QAbstractButton::clicked, this, &ImageMattingView::onMoveRectangle);
  m_moveRectangleBtn = move;

  m_clearBtn = textButton(m_leftActionBgView, QStringLiteral("Clear"), QStringLiteral("Clear the scribbles"));
  m_fitBtn = textButton(m_leftActionBgView, QStringLiteral("Fit"), QStringLiteral("Zoom to fit"));
  m_normalBtn = textButton(m_leftActionBgView, QStringLiteral("1:1"), QStringLiteral("Normal view"));
  m_tutorialBtn = textButton(m_leftActionBgView, QStringLiteral("?"), QStringLiteral("Tutorial"));
  connect(m_clearBtn, &QAbstractButton::clicked, this, &ImageMattingView::onClear);
  connect(m_fitBtn, &QAbstractButton::clicked, this, &ImageMattingView::onFitToView);
  connect(m_normalBtn, &QAbstractButton::clicked, this, &ImageMattingView::onNormalView);
  connect(m_tutorialBtn, &QAbstractButton::clicked, this, &ImageMattingView::onTutorial);
}

void ImageMattingView::buildStatusLine() {
  m_statusBgImageView = new QLabel(this);
  // A hidden square for the progress indicator; when m_statusProgress2 exists, layoutInterface
  // gives it the same geometry.
  m_statusProgress = new QWidget(m_statusBgImageView);
  m_statusProgress->hide();
  const QString text = QStringLiteral("QLabel { color: rgb(40, 40, 40); }");
  m_infoLabel = new QLabel(m_statusBgImageView);
  m_statusInfoLabel = new QLabel(m_statusBgImageView);
  m_zoomLabel = new QLabel(m_statusBgImageView);
  m_versionLabel = new QLabel(m_statusBgImageView);
  for (QLabel* label : {m_infoLabel, m_statusInfoLabel, m_zoomLabel, m_versionLabel}) label->setStyleSheet(text);
  m_zoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_versionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_zoomLabel->hide();
}

void ImageMattingView::layoutInterface() {
  const int w = width(), h = height();
  // The stack runs from the bottom: the status line at the bottom, the control bar directly above
  // it, and the panes fill from the top down to barTop.
  const int statusTop = h - kStatusHeight;
  const int barTop = h - kStatusHeight - kControlBarHeight;

  m_statusBgImageView->setGeometry(0, statusTop, w, kStatusHeight);
  m_statusProgress->setGeometry(6, 4, 20, 20);
  if (m_statusProgress2) m_statusProgress2->setGeometry(m_statusProgress->geometry());
  // The info label takes the left half after the 32 px spinner space. The status info label takes
  // the right half minus 180 px, which leaves room for the zoom label at w − 170 and the version
  // label at w − 84.
  m_infoLabel->setGeometry(32, 0, qMax(0, w / 2 - 32), kStatusHeight);
  m_statusInfoLabel->setGeometry(w / 2, 0, qMax(0, w / 2 - 180), kStatusHeight);
  m_zoomLabel->setGeometry(w - 170, 0, 80, kStatusHeight);
  m_versionLabel->setGeometry(w - 84, 0, 76, kStatusHeight);
  drawStatusBackground();

  // The tool column runs from the top down to the status line, so it sits beside both the panes
  // and the control bar.
  m_leftActionBgView->setGeometry(0, 0, kToolColumnWidth, qMax(0, statusTop));
  m_blurModeBtns[0]->setGeometry(4, 8, 32, 32);
  m_blurModeBtns[1]->setGeometry(36, 8, 32, 32);
  m_defaultBlurLevelToolView->setGeometry(4, 52, 64, 3 * 36);
  m_highBlurLevelToolView->setGeometry(4, 52, 64, 7 * 26);
  m_radiusSlider->setGeometry(4, 244, 64, 20);
  m_radiusLabel->setGeometry(4, 264, 64, 16);
  m_moveRectangleBtn->setGeometry(20, 292, 32, 32);
  m_clearBtn->setGeometry(8, 336, 56, 24);
  m_fitBtn->setGeometry(8, 368, 56, 24);
  m_normalBtn->setGeometry(8, 400, 56, 24);
  m_tutorialBtn->setGeometry(8, 432, 56, 24);

  // The two panes split what the tool column leaves, and an odd pixel stays empty: 929 px gives
  // two panes of 464.
  const int paneWidth = qMax(0, (w - kToolColumnWidth) / 2);
  const int paneHeight = qMax(0, barTop);
  m_controlBar->setGeometry(kToolColumnWidth, barTop, qMax(0, w - kToolColumnWidth), kControlBarHeight);
  // The bar's right half gets the extra pixel of an odd width: 601 splits into 300 and 301.
  m_controlBarRight->setGeometry(m_controlBar->width() / 2, 0, m_controlBar->width() - m_controlBar->width() / 2,
                                 kControlBarHeight);

  const QRect left(kToolColumnWidth, 0, paneWidth, paneHeight);
  const QRect right(kToolColumnWidth + paneWidth, 0, paneWidth, paneHeight);
  m_scribblePane->setGeometry(left);
  m_resultPane->setGeometry(right);
  // Every direct child of a pane is sized to fill it, so whatever the views put in the panes
  // follows the pane size without a layout.
  for (QWidget* child : m_scribblePane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    child->setGeometry(0, 0, paneWidth, paneHeight);
  }
  for (QWidget* child : m_resultPane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    child->setGeometry(0, 0, paneWidth, paneHeight);
  }
  // The help panels cover the same rectangles as the panes. They are created after the panes, so
  // as later siblings they stack above them.
  m_helpLeftView->setGeometry(left);
  m_helpRightView->setGeometry(right);
}

void ImageMattingView::drawStatusBackground() {
  const QSize size = m_statusBgImageView->size();
  // A zero-area size would make a null pixmap, so nothing is drawn and the label keeps its old
  // picture.
  if (size.isEmpty()) return;
  QPixmap picture(size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // Only the two lower corners are rounded.
  constexpr qreal radius = 4;
  QPainterPath path;
  path.moveTo(0, 0);
  path.lineTo(size.width(), 0);
  path.lineTo(size.width(), size.height() - radius);
  path.quadTo(size.width(), size.height(), size.width() - radius, size.height());
  path.lineTo(radius, size.height());
  path.quadTo(0, size.height(), 0, size.height() - radius);
  path.closeSubpath();
  painter.fillPath(path, kStatusColour);
  painter.end();
  m_statusBgImageView->setPixmap(picture);
}

void ImageMattingView::resizeEvent(QResizeEvent* event) {
  layoutInterface();
  QWidget::resizeEvent(event);
}

void ImageMattingView::initView() {
  // The flag ensures a second call adds no second set of menus.
  if (m_viewInitialised) return;
  m_viewInitialised = true;
  m_zoomLabel->clear();
  m_infoLabel->clear();
  m_statusInfoLabel->clear();
  // With no application version set, the label shows just "v".
  m_versionLabel->setText(QStringLiteral("v%1").arg(QCoreApplication::applicationVersion()));
  buildMenus();
}

void ImageMattingView::buildMenus() {
  auto* window = qobject_cast<QMainWindow*>(this->window());
  if (!window) return;
  QMenuBar* bar = window->menuBar();
  // Each action is parented to this view and recorded in m_menuActions for the destructor; an
  // empty key sequence leaves the action without a shortcut.
  const auto action = [this](const QString& text, const QKeySequence& key, void (ImageMattingView::*slot)()) {
    auto* a = new QAction(text, this);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    m_menuActions += a;
    return a;
  };

  auto* file = new QMenu(QStringLiteral("File"));
  file->addAction(action(QStringLiteral("Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), &ImageMattingView::onOpen));
  file->addAction(action(QStringLiteral("Save..."), QKeySequence(Qt::CTRL | Qt::Key_S), &ImageMattingView::onSave));

  const QList<QAction*> barActions = bar->actions();
  // The edit items go only into the bar's second entry, and only if it is a menu. Otherwise undo,
  // redo, copy and paste get no menu entries and m_documentActions is left as it was.
  if (barActions.size() > 1 && barActions[1]->menu()) {
    QMenu* edit = barActions[1]->menu();
    auto insertAt = [edit](int position, QAction* a) {
      const QList<QAction*> existing = edit->actions();
      // A position past the end appends, since insertAction with a null before-action adds at the
      // end.
      edit->insertAction(position < existing.size() ? existing[position] : nullptr, a);
    };
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    m_menuActions += separator;
    QAction* undo = action(QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), &ImageMattingView::onUndo);
    QAction* redo =
        action(QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &ImageMattingView::onRedo);
    QAction* paste = action(QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), &ImageMattingView::onPaste);
    // Each position is counted after the previous insertion, so the five items land in order
    // directly after the edit menu's first item.
    insertAt(1, undo);
    insertAt(2, redo);
    insertAt(3, separator);
    insertAt(4, action(QStringLiteral("Copy to Clipboard"), QKeySequence(Qt::CTRL | Qt::Key_C),
                       &ImageMattingView::onCopyToClipboard));
    insertAt(5, paste);
    // Only undo, redo and paste follow the import state; copy stays enabled.
    m_documentActions = {undo, redo, paste};
    // An import that began before the menus were made.
    for (QAction* a : m_documentActions) a->setEnabled(!m_importing);
  }

  auto* view = new QMenu(QStringLiteral("View"));
  view->addAction(action(QStringLiteral("Zoom Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus), &ImageMattingView::onZoomOut));
  QAction* zoomIn = action(QStringLiteral("Zoom In"), QKeySequence(Qt::CTRL | Qt::Key_Plus), &ImageMattingView::onZoomIn);
  // Ctrl+= too: on most layouts + needs Shift.
  zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  view->addAction(zoomIn);
  view->addSeparator();
  view->addAction(action(QStringLiteral("Zoom to Fit"), QKeySequence(Qt::CTRL | Qt::Key_0), &ImageMattingView::onFitToView));
  view->addAction(action(QStringLiteral("Normal View"), QKeySequence(Qt::CTRL | Qt::Key_1), &ImageMattingView::onNormalView));

  const auto insertMenu = [bar](int position, QMenu* menu) {
    const QList<QAction*> existing = bar->actions();
    // A negative or out-of-range position appends the menu at the end of the bar.
    bar->insertMenu(position >= 0 && position < existing.size() ? existing[position] : nullptr, menu);
  };
  // Each position is computed after the previous insertion. With bar menus A B C D, File goes
  // before B (4 − 3 = 1), then View goes before C (5 − 2 = 3), giving A File B View C D.
  insertMenu(static_cast<int>(bar->actions().size()) - 3, file);
  insertMenu(static_cast<int>(bar->actions().size()) - 2, view);
  // Menus have no parent, so the destructor deletes them through m_menus.
  m_menus = {file, view};
}

void ImageMattingView::setSKContext(void* context) {
  m_SKContext = context;
  // The context is forwarded at once when the scribble view exists, cast to the canvas handle
  // type.
  if (m_scribbleView) m_scribbleView->setSKContext(static_cast<CANVAS_HANDLE>(context));
}

void ImageMattingView::setPluginID(int id) {
  m_pluginID = id;
  if (m_scribbleView) m_scribbleView->setPluginID(id);
}

void ImageMattingView::addTrackingArea() {
  if (m_scribbleView) m_scribbleView->addTrackingArea();
}

QWidget* ImageMattingView::paintingView() const {
  QWidget* overlay = parentWidget();
  // This view's parent is the overlay, and the overlay's parent is the painting view; the result
  // is null if either link is missing.
  return overlay ? overlay->parentWidget() : nullptr;
}

// A photo counts as loaded once the scribble view reports a positive canvas scale.
bool ImageMattingView::hasPhoto() const { return m_scribbleView && m_scribbleView->getCanvasScale() > 0; }

void ImageMattingView::showAlert(const QString& message, const QString& informative) {
  // The box is parented to the top-level window and window-modal: open() returns at once, and the
  // box deletes itself when closed.
  auto* alert = new QMessageBox(this->window());
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setWindowModality(Qt::WindowModal);
  alert->setText(message);
  alert->setInformativeText(informative);
  alert->setStandardButtons(QMessageBox::Ok);
  // m_alert tracks only the newest alert, which showImportAlert reads right after this call.
  m_alert = alert;
  alert->open();
}

void ImageMattingView::showImportAlert(const QString& text) {
  // At most one import alert is open: an older one is closed before the new one opens.
  if (m_importAlert) m_importAlert->close();
  showAlert(QStringLiteral("Attention"), text);
  m_importAlert = m_alert;
}
