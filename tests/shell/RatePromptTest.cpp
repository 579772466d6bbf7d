// The rate prompt as the user meets it, and the Help menu's page; a recorder stands in for the
// browser.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "LaunchedShell.h"
#include "ResourceLocator.h"
#include "TempDir.h"
#include "TimeLimits.h"
#include "UrlRecorder.h"

namespace fs = std::filesystem;

namespace {

class RatePrompt : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(m_bundle / "ratingurl.txt") << "https://rating.test/x\n";
    std::ofstream(m_bundle / "tutorial.html") << "<html></html>\n";
    bundle::setResourceRoot(m_bundle.path());
    QSettings().remove("NoRate");
    ASSERT_TRUE(m_shell.launched());
  }
  void TearDown() override { bundle::setResourceRoot({}); }

  // Shows the prompt and ends it as the user does; false when it did not show or did not end.
  bool answer(const std::function<void(QMessageBox*)>& act) {
    m_shell.controller().rateApp();
    QMessageBox* box = m_shell.controller().rateAlert();
    if (!box || !QTest::qWaitForWindowExposed(box, test::kHangMs)) return false;
    EXPECT_EQ(box->text(), "Rate the app please");
    EXPECT_EQ(box->informativeText(),
              "If you enjoy using Tamlivo,would you mind taking a moment to rate it?Thanks for your support!");
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    act(box);
    return QTest::qWaitFor([&] { return !m_shell.controller().rateAlert(); }, test::kHangMs);
  }

  static std::function<void(QMessageBox*)> click(const QString& text) {
    return [text](QMessageBox* box) {
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) return button->click();
      }
      ADD_FAILURE() << "no button " << text.toStdString();
    };
  }

  static QVariant noRate() { return QSettings().value("NoRate"); }

  test::TempDir m_bundle;
  test::UrlRecorder m_browser;
  test::LaunchedShell m_shell;
};

TEST_F(RatePrompt, NoThanksStopsAskingAndOpensNothing) {
  ASSERT_TRUE(answer(click("No,thanks")));
  EXPECT_EQ(noRate(), true);
  EXPECT_TRUE(m_browser.opened().isEmpty());
  m_shell.controller().rateApp();
  EXPECT_EQ(m_shell.controller().rateAlert(), nullptr);
}

TEST_F(RatePrompt, RateItNowStopsAskingAndOpensTheRatingPageOnce) {
  ASSERT_TRUE(answer(click("Rate it now")));
  EXPECT_EQ(noRate(), true);
  EXPECT_EQ(m_browser.opened(), (QList<QUrl>{QUrl("https://rating.test/x")}));
}

TEST_F(RatePrompt, RemindMeLaterAndEscapeAskAgainNextTime) {
  ASSERT_TRUE(answer(click("Remind me later")));
  EXPECT_FALSE(noRate().isValid());
  ASSERT_TRUE(answer([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }));
  EXPECT_FALSE(noRate().isValid());
  EXPECT_TRUE(m_browser.opened().isEmpty());
}

TEST_F(RatePrompt, WithoutARatingPageRateItNowOnlyStopsAsking) {
  std::ofstream(m_bundle / "ratingurl.txt") << "ftp://rating.test/x\n";
  ASSERT_TRUE(answer(click("Rate it now")));
  EXPECT_EQ(noRate(), true);
  EXPECT_TRUE(m_browser.opened().isEmpty());
}

TEST_F(RatePrompt, HelpOpensTheTutorialPage) {
  test::findAction(m_shell.window(), "Tamlivo Help")->trigger();
  const QUrl page = QUrl::fromLocalFile(QString::fromStdString((m_bundle / "tutorial.html").string()));
  EXPECT_EQ(m_browser.opened(), (QList<QUrl>{page}));
}

}  // namespace
