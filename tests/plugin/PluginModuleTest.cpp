// The focus plug-in's module record and controller, driven as the host drives them.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <cstring>

#include "ImageMattingController.h"
#include "ImageMattingModule.h"
#include "ImageMattingView.h"
#include "LaunchedShell.h"
#include "OverLayerWindow.h"
#include "PhotoResizeFolder.h"
#include "RecordingScribbleView.h"
#include "StartTamlivo.h"
#include "TimeLimits.h"

namespace {

TEST(PluginModule, NullInstanceGivesTheRecordsFailureValues) {
  SK_PLUGIN_MODULE* m = ImageMatting_GetModule();
  // Every entry point is called with a null instance; the pointer results are cast to long long so
  // all ten compare against one table.
  const long long got[] = {m->pfnRelease(nullptr),
                           m->pfnRun(nullptr),
                           m->pfnStop(nullptr),
                           m->pfnUndo(nullptr, nullptr),
                           m->pfnRedo(nullptr, nullptr),
                           m->pfnPlay(nullptr, nullptr),
                           m->pfnIsActive(nullptr),
                           reinterpret_cast<long long>(m->pfnGetPluginVersion(nullptr)),
                           m->pfnGetPluginID(nullptr),
                           reinterpret_cast<long long>(m->pfnGetPluginName(nullptr))};
  // Each of the six actions gives -1, pfnIsActive gives 1, and the version, ID and name give 0 or
  // null.
  const long long want[] = {-1, -1, -1, -1, -1, -1, 1, 0, 0, 0};
  // The failure message numbers from 2, so got[0] reports as entry 2.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], want[i]) << "entry " << i + 2;
}

TEST(PluginModule, GetModuleGivesOneRecordAndLeavesTheHostsWord) {
  SK_PLUGIN_MODULE* first = ImageMatting_GetModule();
  int sentinel = 0;
  // The host's word is pointed at a local so that a second call can be shown to keep it; it is
  // cleared at the end so that no pointer to the local outlives this test.
  first->hPlugin = &sentinel;
  SK_PLUGIN_MODULE copy = *first;
  SK_PLUGIN_MODULE* second = ImageMatting_GetModule();
  EXPECT_EQ(second, first);
  // The whole record must be byte for byte unchanged, not only the fields checked below.
  EXPECT_EQ(std::memcmp(&copy, second, sizeof copy), 0);
  EXPECT_EQ(second->hPlugin, &sentinel);
  EXPECT_EQ(second->pfnCreate, &ImageMatting_Create);
  EXPECT_EQ(second->pfnGetPluginName, &ImageMatting_GetPluginName);
  first->hPlugin = nullptr;
}

class PluginModuleShell : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The program's own settings file: the tutorial would take the input away.
    setTamlivoIdentity();
    QSettings().setValue("hideHelpWindow", true);
    test::useRecordingScribbleViews();
  }
  // The shell without the plug-in: the test is the host.
  test::LaunchedShell shell;
};

TEST_F(PluginModuleShell, CreatedRunStoppedAndRunAgainShowsTheSameViews) {
  ASSERT_TRUE(shell.launched());
  SK_PLUGIN_MODULE* m = ImageMatting_GetModule();
  void* instance = m->pfnCreate(nullptr, shell.window());
  ASSERT_NE(instance, nullptr);
  // A created instance stays inactive until pfnRun.
  EXPECT_EQ(m->pfnIsActive(instance), 0);
  EXPECT_EQ(m->pfnGetPluginID(instance), 3);
  EXPECT_STREQ(m->pfnGetPluginVersion(instance), "1.0");
  EXPECT_STREQ(m->pfnGetPluginName(instance), "PhotoTamlivo");

  auto* controller = static_cast<ImageMattingController*>(instance);
  EXPECT_EQ(m->pfnRun(instance), 0);
  EXPECT_EQ(m->pfnIsActive(instance), 1);
  // The view appears some time after pfnRun returns, so the test waits for it, bounded by the hang
  // limit.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return controller->imageMattingView() && controller->imageMattingView()->isVisible(); }, test::kHangMs));
  ImageMattingView* view = controller->imageMattingView();
  OverLayerWindow* overlay = controller->overLayerWindow();

  // Stop must hide the view and its overlay; the run after it has to show those same objects
  // again, with the view still parented to the overlay.
  EXPECT_EQ(m->pfnStop(instance), 0);
  EXPECT_EQ(m->pfnIsActive(instance), 0);
  EXPECT_FALSE(view->isVisible());
  EXPECT_FALSE(overlay->isVisible());

  EXPECT_EQ(m->pfnRun(instance), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, test::kHangMs));
  EXPECT_EQ(controller->imageMattingView(), view);
  EXPECT_EQ(controller->overLayerWindow(), overlay);
  EXPECT_EQ(view->parentWidget(), overlay);
  EXPECT_EQ(overlay->contentView(), view);

  EXPECT_EQ(m->pfnRelease(instance), 0);
}

TEST_F(PluginModuleShell, ReleaseRemovesTheWorkingFolderOnly) {
  ASSERT_TRUE(shell.launched());
  SK_PLUGIN_MODULE* m = ImageMatting_GetModule();
  void* instance = m->pfnCreate(nullptr, shell.window());
  // The folder's path is read only after pfnCreate; release must delete that folder and leave its
  // parent in place.
  const QString folder = QString::fromStdString(photoResizeFolder());
  ASSERT_FALSE(folder.isEmpty());
  QDir parent = QFileInfo(folder).dir();
  EXPECT_EQ(m->pfnRelease(instance), 0);
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_TRUE(parent.exists());
}

}  // namespace
