// The window: its frame, its menus, and how the plug-in's menus fit in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <map>

#include "CIEAGLView.h"
#include "LaunchedShell.h"

namespace {

// Each case's frame is four fifths of the visible rectangle, truncated, and centred with the
// halved margin truncated: for {100,50,801,601} the width 640.8 becomes 640 and x is 100 +
// (801-640)/2 = 180, while the height 480.8 becomes 480 and y is 50 + 60 = 110; an empty rectangle
// gives an empty frame at the origin.
TEST(ShellGeometry, FourFifthsOfTheVisibleFrameCentredOnIt) {
  const struct {
    QRect visible;
    QRect frame;
  } cases[] = {
      {{0, 23, 1440, 877}, {144, 111, 1152, 701}},
      {{0, 0, 1920, 1080}, {192, 108, 1536, 864}},
      {{100, 50, 801, 601}, {180, 110, 640, 480}},
      {QRect(), {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const QRect frame = AppController::mainWindowFrame(c.visible);
    EXPECT_EQ(frame, c.frame) << c.visible.x() << "," << c.visible.y() << " " << c.visible.width() << "x"
                              << c.visible.height();
    EXPECT_EQ(frame.width(), c.frame.width());
    EXPECT_EQ(frame.height(), c.frame.height());
  }
}

TEST(ShellWindow, IsTitledFixedAndHasThePaintingViewAsContent) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  QMainWindow* window = shell.window();
  EXPECT_EQ(window->windowTitle(), "Tamlivo");
  // The expected frame comes from the same function over the primary screen's available area, so
  // this holds on any display size.
  const QRect frame = AppController::mainWindowFrame(QGuiApplication::primaryScreen()->availableGeometry());
  EXPECT_EQ(window->geometry(), frame);
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(window->minimumSize(), frame.size());
  EXPECT_EQ(window->maximumSize(), frame.size());
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(window->centralWidget(), shell.view());
}

TEST(ShellWindow, MenusReadAsTheApplicationNamesThem) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  EXPECT_EQ(test::menuTitles(shell.window()), (QStringList{"Tamlivo", "Edit", "Painting", "Help"}));
  // Empty strings stand for separators, whose actions carry no text; at() throws if the bar holds
  // a menu this map does not name.
  const std::map<QString, QStringList> items = {
      {"Tamlivo", {"About Tamlivo", "", "Hide Tamlivo", "Quit Tamlivo"}},
      {"Edit", {"Import Image..."}},
      {"Painting",
       {"Save Painting", "Save Painting As...", "", "Undo Painting Step", "Redo Painting Step", "", "Move View Left",
        "Move View Right", "Move View Up", "Move View Down", "", "Full Screen", "Exit Full Screen"}},
      {"Help", {"Tamlivo Help"}},
  };
  for (QAction* menuAction : shell.window()->menuBar()->actions()) {
    QStringList texts;
    for (const QAction* item : menuAction->menu()->actions()) texts += item->text();
    EXPECT_EQ(texts, items.at(menuAction->text())) << menuAction->text().toStdString();
  }
  EXPECT_EQ(test::findAction(shell.window(), "Quit Tamlivo")->shortcut(), QKeySequence("Ctrl+Q"));
  EXPECT_EQ(test::findAction(shell.window(), "Full Screen")->shortcut(), QKeySequence("F11"));
}

// Without a plug-in running every item that needs the canvas is on; DrawViewStart covers a start
// without a canvas.
TEST(ShellWindow, WithACanvasAndNoPluginEveryDocumentItemIsEnabled) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  // All fifteen shell items are listed, and only Exit Full Screen is expected off.
  const std::map<QString, bool> enabled = {
      {"About Tamlivo", true},      {"Hide Tamlivo", true},       {"Quit Tamlivo", true},
      {"Import Image...", true},    {"Save Painting", true},      {"Save Painting As...", true},
      {"Undo Painting Step", true}, {"Redo Painting Step", true}, {"Move View Left", true},
      {"Move View Right", true},    {"Move View Up", true},       {"Move View Down", true},
      {"Full Screen", true},        {"Exit Full Screen", false},  {"Tamlivo Help", true},
  };
  for (const auto& [text, expected] : enabled) {
    QAction* action = test::findAction(shell.window(), text);
    // A missing item stops the loop here rather than dereferencing null below.
    ASSERT_NE(action, nullptr) << text.toStdString();
    EXPECT_EQ(action->isEnabled(), expected) << text.toStdString();
  }
}

TEST(ShellWindow, AboutShowsNameAndVersion) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  QString title, text;
  // trigger() does not return while the box is open, so this timer fires inside the box's loop,
  // reads it and accepts it; if no modal box is up, title stays empty and the check below fails.
  QTimer::singleShot(100, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      title = box->windowTitle();
      text = box->text();
      box->accept();
    }
  });
  test::findAction(shell.window(), "About Tamlivo")->trigger();
  EXPECT_EQ(title, "About Tamlivo");
  EXPECT_TRUE(text.contains("Tamlivo"));
  EXPECT_TRUE(text.contains(QCoreApplication::applicationVersion())) << text.toStdString();
  // Without this, an empty version would make the contains check above pass trivially.
  EXPECT_FALSE(QCoreApplication::applicationVersion().isEmpty());
}

// The plug-in adds File before Edit, View after it and five Edit items after "Import Image...",
// with shortcuts of its own: none may be held twice, or Qt fires neither action.
TEST(ShellWindow, PlugInMenusFitInWithoutASharedShortcut) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  QMenuBar* bar = shell.window()->menuBar();
  auto insertMenu = [&](int index, const char* title) {
    auto* menu = new QMenu(title, bar);
    bar->insertMenu(bar->actions()[index], menu);
    return menu;
  };
  auto add = [](QMenu* menu, const char* text, QList<QKeySequence> keys) { menu->addAction(text)->setShortcuts(keys); };
  // The bar starts as Tamlivo, Edit, Painting, Help, so size 4 minus 3 puts File before Edit at
  // index 1.
  QMenu* file = insertMenu(int(bar->actions().size()) - 3, "File");
  add(file, "Open...", {QKeySequence("Ctrl+O")});
  add(file, "Save...", {QKeySequence("Ctrl+S")});
  // Now five menus, so index 3 is Painting and View lands between Edit and Painting.
  QMenu* view = insertMenu(int(bar->actions().size()) - 2, "View");
  add(view, "Zoom In", {QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")});
  add(view, "Zoom Out", {QKeySequence("Ctrl+-")});
  add(view, "Normal View", {QKeySequence("Ctrl+0")});
  add(view, "Fit View", {QKeySequence("Ctrl+1")});
  // Index 2 is Edit only because File was inserted before it.
  QMenu* edit = bar->actions()[2]->menu();
  const std::pair<const char*, const char*> editItems[] = {
      {"Undo", "Ctrl+Z"}, {"Redo", "Ctrl+Shift+Z"}, {"Copy", "Ctrl+C"}, {"Paste", "Ctrl+V"}, {"Clear", ""}};
  for (int i = 0; i < 5; ++i) {
    auto* action = new QAction(editItems[i].first, edit);
    action->setShortcut(QKeySequence(editItems[i].second));
    // Edit holds just "Import Image..." at first, so each i+1 equals the count and every item is
    // appended in order, giving Undo at index 1.
    edit->insertAction(i + 1 < edit->actions().size() ? edit->actions()[i + 1] : nullptr, action);
  }

  EXPECT_EQ(test::menuTitles(shell.window()), (QStringList{"Tamlivo", "File", "Edit", "View", "Painting", "Help"}));
  EXPECT_EQ(edit->actions()[0]->text(), "Import Image...");
  EXPECT_EQ(edit->actions()[1]->text(), "Undo");
  // A std::map keyed by QKeySequence relies on its operator<; a failed emplace means the key was
  // already held.
  std::map<QKeySequence, QString> holders;
  for (QAction* action : test::menuBarActions(shell.window())) {
    for (const QKeySequence& key : action->shortcuts()) {
      // Clear has an empty sequence, which holds nothing and is not counted.
      if (key.isEmpty()) continue;
      const auto [it, inserted] = holders.emplace(key, action->text());
      EXPECT_TRUE(inserted) << key.toString().toStdString() << " held by " << it->second.toStdString() << " and "
                            << action->text().toStdString();
    }
  }
  // Thirteen is Ctrl+Q and F11 from the shell, two for File, five for View (Zoom In holds two),
  // and four for Edit's items other than Clear.
  EXPECT_EQ(holders.size(), 13u);
}

}  // namespace
