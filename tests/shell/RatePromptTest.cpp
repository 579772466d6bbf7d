// The rate prompt as the user meets it, and the Help menu's page; a recorder stands in for the
// browser, or no browser can be found at all.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>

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
    // The prompt's "Rate it now" opens this address; one test writes over it with an ftp address
    // to see what happens when there is no usable rating page.
    std::ofstream(m_bundle / "ratingurl.txt") << "https://rating.test/x\n";
    std::ofstream(m_bundle / "tutorial.html") << "<html></html>\n";
    // Points resource lookups at the temporary bundle. TearDown resets it with an empty path, so
    // later suites do not read this folder.
    bundle::setResourceRoot(m_bundle.path());
    // Removes any stored refusal so the prompt can show. The tests tell "will ask again" by the
    // key being absent.
    QSettings().remove("NoRate");
    // An assertion in SetUp ends the test there, so no test body runs against a shell that did not
    // launch.
    ASSERT_TRUE(m_shell.launched());
  }
  void TearDown() override { bundle::setResourceRoot({}); }

  // Shows the prompt and ends it as the user does; false when it did not show or did not end.
  bool answer(const std::function<void(QMessageBox*)>& act) {
    // rateAlert is null when rateApp showed nothing, as after a stored refusal. Null makes answer
    // return false at once.
    m_shell.controller().rateApp();
    QMessageBox* box = m_shell.controller().rateAlert();
    if (!box || !QTest::qWaitForWindowExposed(box, test::kHangMs)) return false;
    EXPECT_EQ(box->text(), "Rate the app please");
    EXPECT_EQ(box->informativeText(),
              "If you enjoy using Tamlivo,would you mind taking a moment to rate it?Thanks for your support!");
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // The action runs while the box is exposed. A button click or a key press both count, as long
    // as the controller then drops its alert.
    act(box);
    // "Ended" means the controller no longer holds the alert within the hang limit. A box that
    // stays open yields false.
    return QTest::qWaitFor([&] { return !m_shell.controller().rateAlert(); }, test::kHangMs);
  }

  // The button text must match exactly. The closure stops at the first match; with no match it
  // records a non-fatal failure, the box stays open and answer returns false.
  static std::function<void(QMessageBox*)> click(const QString& text) {
    return [text](QMessageBox* box) {
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) return button->click();
      }
      ADD_FAILURE() << "no button " << text.toStdString();
    };
  }

  // Gives an invalid QVariant when the key was never written, which is different from a stored
  // false.
  static QVariant noRate() { return QSettings().value("NoRate"); }

  // Members are built in declaration order, so the bundle folder and the recorder exist before the
  // shell launches. They are destroyed after it.
  test::TempDir m_bundle;
  test::UrlRecorder m_browser;
  test::LaunchedShell m_shell;
};

TEST_F(RatePrompt, NoThanksStopsAskingAndOpensNothing) {
  ASSERT_TRUE(answer(click("No,thanks")));
  EXPECT_EQ(noRate(), true);
  EXPECT_TRUE(m_browser.opened().isEmpty());
  m_shell.controller().rateApp();
  // After the refusal, asking again makes no alert at all.
  EXPECT_EQ(m_shell.controller().rateAlert(), nullptr);
}

TEST_F(RatePrompt, RateItNowStopsAskingAndOpensTheRatingPageOnce) {
  ASSERT_TRUE(answer(click("Rate it now")));
  EXPECT_EQ(noRate(), true);
  // Exactly one URL, the one read from ratingurl.txt, with its trailing newline gone.
  EXPECT_EQ(m_browser.opened(), (QList<QUrl>{QUrl("https://rating.test/x")}));
}

TEST_F(RatePrompt, RemindMeLaterAndEscapeAskAgainNextTime) {
  ASSERT_TRUE(answer(click("Remind me later")));
  EXPECT_FALSE(noRate().isValid());
  // A second answer in the same test shows the prompt returns after "Remind me later". Escape
  // likewise ends it without storing a refusal.
  ASSERT_TRUE(answer([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }));
  EXPECT_FALSE(noRate().isValid());
  EXPECT_TRUE(m_browser.opened().isEmpty());
}

TEST_F(RatePrompt, WithoutARatingPageRateItNowOnlyStopsAsking) {
  // With an ftp address, "Rate it now" still stores the refusal but opens nothing.
  std::ofstream(m_bundle / "ratingurl.txt") << "ftp://rating.test/x\n";
  ASSERT_TRUE(answer(click("Rate it now")));
  EXPECT_EQ(noRate(), true);
  EXPECT_TRUE(m_browser.opened().isEmpty());
}

TEST_F(RatePrompt, HelpOpensTheTutorialPage) {
  test::findAction(m_shell.window(), "Tamlivo Help")->trigger();
  // The expected URL is a file URL built from the bundle's own tutorial.html path.
  const QUrl page = QUrl::fromLocalFile(QString::fromStdString((m_bundle / "tutorial.html").string()));
  EXPECT_EQ(m_browser.opened(), (QList<QUrl>{page}));
  // The recorder accepted the page, so no failure alert was made.
  EXPECT_EQ(m_shell.controller().documentAlert(), nullptr);
}

// Hides every way Qt finds a browser (xdg-open and browsers on the PATH, the browser variables,
// the desktop's own opener) while it lives.
class NoBrowser {
 public:
  // Saves each variable's value, or nullopt when it was unset, before clearing it. PATH then
  // points at an empty folder, so no program can be found by name.
  NoBrowser() {
    for (const char* name : {"PATH", "BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
      const char* value = std::getenv(name);
      m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    setenv("PATH", m_emptyFolder.path().c_str(), 1);
  }
  // Restores in saved order: variables that had a value get it back, and ones that were absent are
  // unset again, PATH included.
  ~NoBrowser() {
    for (const auto& [name, value] : m_saved) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }

 private:
  // This member is destroyed only after the destructor body has restored PATH away from it.
  test::TempDir m_emptyFolder;
  // The names point at string literals, which live for the whole program.
  std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

struct UnopenedPage {
  const char* name;
  const char* configured;  // the build's tutorial address; "" for the shipped page
  bool shipped;            // the alert names the shipped page's file, else the address
};

// Makes gtest print a row by its name, not by its bytes.
void PrintTo(const UnopenedPage& page, std::ostream* os) { *os << page.name; }

class HelpWithoutABrowser : public ::testing::TestWithParam<UnopenedPage> {
 protected:
  void SetUp() override {
    std::ofstream(m_bundle / "tutorial.html") << "<html></html>\n";
    // The shipped-page row writes an empty line here.
    std::ofstream(m_bundle / "tutorialurl.txt") << GetParam().configured << "\n";
    bundle::setResourceRoot(m_bundle.path());
    ASSERT_TRUE(m_shell.launched());
  }
  void TearDown() override { bundle::setResourceRoot({}); }

  test::TempDir m_bundle;
  test::LaunchedShell m_shell;
};

// The user learns that the page did not open and where it is, in a window-modal alert.
TEST_P(HelpWithoutABrowser, AnAlertSaysWhereThePageIs) {
  {
    // The browser is hidden only while the action runs. The alert is checked after the environment
    // is restored.
    NoBrowser none;
    test::findAction(m_shell.window(), "Tamlivo Help")->trigger();
  }
  QMessageBox* alert = m_shell.controller().documentAlert();
  ASSERT_NE(alert, nullptr) << "no alert";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(alert, test::kHangMs));
  EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
  EXPECT_EQ(alert->parentWidget(), m_shell.window());
  EXPECT_EQ(alert->text(), "The help page could not be opened.");
  const QString where = GetParam().shipped ? QString::fromStdString((m_bundle / "tutorial.html").string())
                                           : QString::fromLatin1(GetParam().configured);
  EXPECT_EQ(alert->informativeText(), where);
  alert->close();
}

// Each instance is named after its row's name field, such as
// Pages/HelpWithoutABrowser.AnAlertSaysWhereThePageIs/WebPage.
INSTANTIATE_TEST_SUITE_P(Pages, HelpWithoutABrowser,
                         ::testing::Values(UnopenedPage{"ShippedPage", "", true},
                                           UnopenedPage{"WebPage", "https://help.test/tamlivo/", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
