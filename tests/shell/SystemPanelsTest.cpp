// The system colour and font dialogs behind the shell's tool host: what a dialog change posts on
// the scene bus for each tag, the font file fontconfig names, the dialogs' first font, and that a
// dropped connection hears nothing.

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <map>
#include <string>
#include <vector>

#include "AutoreleasePool.h"
#include "Dictionary.h"
#include "Float.h"
#include "FontPanelMac.h"
#include "Integer.h"
#include "MyColorPanelMac.h"
#include "MyFontPanelMac.h"
#include "NotificationCenter.h"
#include "ShellToolHost.h"
#include "String.h"

namespace {

// The order is load-bearing: each handler in BusRecorder passes its own entry to record by index,
// so entry 0 must stay the font colour name, 1 the edge colour, 2 the filter bar colour and 3 the
// font.
const char* const kNames[] = {"notificationTextFontColorChanged", "notificationTextEdgeColorChanged",
                              "notificationSetImageFilterBarColorBtn", "notificationTextFontChanged"};

// One copied post. A fontSize of -1 means no Float came with it, and an empty fontName means no
// String did.
struct Post {
  std::string name;
  std::map<std::string, int> integers;
  std::string fontName;
  float fontSize = -1;
};

// Copies every post of the panels' names, so nothing depends on the pool's drain.
class BusRecorder : public scene::Ref {
 public:
  // The bus hands a callback only the object, so one handler per name is registered, and each
  // passes its own name on to record.
  BusRecorder() {
    scene::NotificationCenter::shared().addObserver(this, &BusRecorder::onFontColor, kNames[0]);
    scene::NotificationCenter::shared().addObserver(this, &BusRecorder::onEdgeColor, kNames[1]);
    scene::NotificationCenter::shared().addObserver(this, &BusRecorder::onFilterColor, kNames[2]);
    scene::NotificationCenter::shared().addObserver(this, &BusRecorder::onFont, kNames[3]);
  }
  // Unregistering here keeps the bus from calling a destroyed recorder; in the fixture bus is
  // declared after host, so it goes first.
  ~BusRecorder() override { scene::NotificationCenter::shared().removeAllObservers(this); }

  std::vector<Post> posts;

 private:
  void onFontColor(scene::Ref* o) { record(kNames[0], o); }
  void onEdgeColor(scene::Ref* o) { record(kNames[1], o); }
  void onFilterColor(scene::Ref* o) { record(kNames[2], o); }
  void onFont(scene::Ref* o) { record(kNames[3], o); }

  // Splits a dictionary's values by type. Integers are kept under their keys, while any String
  // becomes fontName and any Float fontSize, the last of each winning. An object that is no
  // dictionary still gives a post holding just the name.
  void record(const char* name, scene::Ref* object) {
    Post post{name, {}, {}, -1};
    if (auto* dict = dynamic_cast<scene::Dictionary*>(object)) {
      for (const auto& [key, value] : dict->entries()) {
        if (auto* i = dynamic_cast<scene::Integer*>(value.get())) post.integers[key] = i->value();
        if (auto* s = dynamic_cast<scene::String*>(value.get())) post.fontName = s->value();
        if (auto* f = dynamic_cast<scene::Float*>(value.get())) post.fontSize = f->value();
      }
    }
    posts.push_back(post);
  }
};

// Each test gets a fresh host and recorder.
class SystemPanels : public ::testing::Test {
 protected:
  // Installed before any test body runs, so the wrappers a test constructs open the dialogs of
  // this host, as the visibility checks expect.
  void SetUp() override { tools::ToolHost::install(&host); }
  // Uninstalls the host before draining, so the drain runs with no host installed.
  void TearDown() override {
    tools::ToolHost::install(nullptr);
    scene::AutoreleasePool::shared().drain();
  }

  // A change the dialog reports, as if the user made it.
  void pickColor(const QColor& color) { emit host.colorDialog().currentColorChanged(color); }
  // Emits the dialog's signal directly, so the dialog's own current font is left as it was.
  void pickFont(const QFont& font) { emit host.fontDialog().currentFontChanged(font); }

  ShellToolHost host;
  BusRecorder bus;
};

// Builds a request for a font; whether the family exists is left to the code under test.
QFont font(const char* family, double size, QFont::Weight weight = QFont::Normal) {
  QFont f(QString::fromLatin1(family));
  f.setPointSizeF(size);
  f.setWeight(weight);
  return f;
}

struct ColorRow {
  const char* label;
  int tag;
  QColor color;
  const char* name;
  std::map<std::string, int> integers;
};

void PrintTo(const ColorRow& row, std::ostream* out) { *out << row.label; }

class SystemPanelsColour : public SystemPanels, public ::testing::WithParamInterface<ColorRow> {};

// The components are cut, not rounded. For example, green 0.5 gives 0.5 × 255 = 127.5, which is
// posted as 127, not 128.
TEST_P(SystemPanelsColour, PostsTheTagsNameWithComponentsCutNotRounded) {
  const ColorRow& row = GetParam();
  tools::MyColorPanelMac wrapper(row.tag);
  EXPECT_TRUE(host.colorDialog().isVisible());
  pickColor(row.color);
  ASSERT_EQ(bus.posts.size(), 1u);
  EXPECT_EQ(bus.posts[0].name, row.name);
  EXPECT_EQ(bus.posts[0].integers, row.integers);
}

// Tag 503 also posts paramIndex 3 and type 4. CMYK (0, 0, 1, 0) is pure yellow, 255, 255, 0, and
// hue -1 marks an achromatic HSV colour, so value 0.5 gives grey 127 in each channel.
INSTANTIATE_TEST_SUITE_P(
    Tags, SystemPanelsColour,
    ::testing::Values(
        ColorRow{"FontColour", 551, QColor::fromRgbF(1.0f, 0.5f, 0.0f, 1.0f), "notificationTextFontColorChanged",
                 {{"red", 255}, {"green", 127}, {"blue", 0}, {"alpha", 255}}},
        ColorRow{"EdgeColour", 552, QColor::fromRgbF(0.0f, 0.0f, 1.0f, 0.5f), "notificationTextEdgeColorChanged",
                 {{"red", 0}, {"green", 0}, {"blue", 255}, {"alpha", 127}}},
        ColorRow{"FilterParameter", 503, QColor::fromRgbF(1.0f, 0.5f, 0.0f, 1.0f),
                 "notificationSetImageFilterBarColorBtn",
                 {{"red", 255}, {"green", 127}, {"blue", 0}, {"alpha", 255}, {"paramIndex", 3}, {"type", 4}}},
        // A colour of another model arrives in RGB.
        ColorRow{"CmykConverted", 551, QColor::fromCmykF(0, 0, 1, 0), "notificationTextFontColorChanged",
                 {{"red", 255}, {"green", 255}, {"blue", 0}, {"alpha", 255}}},
        ColorRow{"GreyHsvConverted", 552, QColor::fromHsvF(-1, 0, 0.5f), "notificationTextEdgeColorChanged",
                 {{"red", 127}, {"green", 127}, {"blue", 127}, {"alpha", 255}}}),
    [](const ::testing::TestParamInfo<ColorRow>& info) { return std::string(info.param.label); });

// The 551 connection is closed before 552 opens, so every post must carry the edge colour name.
// Setting the dialog's colour is also heard, and the last post holds 10, 20, 30.
TEST_F(SystemPanels, TheDialogsOwnChangeReachesTheNewestConnectionOnly) {
  auto first = std::make_unique<tools::MyColorPanelMac>(551);
  first.reset();
  tools::MyColorPanelMac second(552);
  host.colorDialog().setCurrentColor(Qt::black);
  host.colorDialog().setCurrentColor(QColor(10, 20, 30));
  ASSERT_FALSE(bus.posts.empty()) << "a change of the dialog itself is heard";
  for (const Post& post : bus.posts) EXPECT_EQ(post.name, "notificationTextEdgeColorChanged");
  EXPECT_EQ(bus.posts.back().integers.at("red"), 10);
  EXPECT_EQ(bus.posts.back().integers.at("blue"), 30);
}

// Inside the scope one pick makes one post. After both wrappers end, neither a colour pick nor a
// font pick adds any.
TEST_F(SystemPanels, AClosedConnectionHearsNothingAndTheDialogStaysOpenAndUnchanged) {
  QColorDialog& colors = host.colorDialog();
  QFontDialog& fonts = host.fontDialog();
  colors.setCurrentColor(QColor(1, 2, 3));
  {
    tools::MyColorPanelMac colour(551);
    tools::MyFontPanelMac font;
    pickColor(Qt::red);
  }
  ASSERT_EQ(bus.posts.size(), 1u);
  EXPECT_EQ(colors.currentColor(), QColor(1, 2, 3)) << "neither opening nor a choice sets the dialog's colour";
  colors.setCurrentColor(QColor(4, 5, 6));
  pickColor(Qt::green);
  pickFont(font("DejaVu Sans", 20));
  EXPECT_EQ(bus.posts.size(), 1u);
  EXPECT_TRUE(colors.isVisible());
  EXPECT_TRUE(fonts.isVisible());
  EXPECT_EQ(&host.colorDialog(), &colors) << "one dialog for every open";
}

// fileEnd is the last component of the expected font path; size is the expected point size.
struct FontRow {
  const char* label;
  QFont font;
  const char* fileEnd;
  float size;
};

void PrintTo(const FontRow& row, std::ostream* out) { *out << row.label; }

class SystemPanelsFont : public SystemPanels, public ::testing::WithParamInterface<FontRow> {};

// The length check guarantees that the path holds at least one character before the file name, so
// ends_with with a leading "/" matches whole components only.
TEST_P(SystemPanelsFont, PostsTheFontsFileAndPointSize) {
  const FontRow& row = GetParam();
  tools::MyFontPanelMac wrapper;
  EXPECT_TRUE(host.fontDialog().isVisible());
  pickFont(row.font);
  ASSERT_EQ(bus.posts.size(), 1u);
  const Post& post = bus.posts[0];
  EXPECT_EQ(post.name, "notificationTextFontChanged");
  ASSERT_GT(post.fontName.size(), std::string(row.fileEnd).size());
  EXPECT_EQ(post.fontName.front(), '/') << "a full path, not a font name";
  EXPECT_TRUE(post.fontName.ends_with(std::string("/") + row.fileEnd)) << post.fontName;
  EXPECT_FLOAT_EQ(post.fontSize, row.size);
}

// 12.5 keeps its fraction, bold weight selects the bold file, and a lower-case family with a
// doubled blank still finds DejaVuSerif.ttf.
INSTANTIATE_TEST_SUITE_P(
    Fonts, SystemPanelsFont,
    ::testing::Values(FontRow{"FractionalSize", font("DejaVu Sans", 12.5), "DejaVuSans.ttf", 12.5f},
                      FontRow{"BoldWeight", font("DejaVu Sans", 30, QFont::Bold), "DejaVuSans-Bold.ttf", 30.0f},
                      FontRow{"CaseAndBlanksOfTheFamily", font("dejavu  serif", 9), "DejaVuSerif.ttf", 9.0f}),
    [](const ::testing::TestParamInfo<FontRow>& info) { return std::string(info.param.label); });

// The family is looked up and not replaced by another: both the post and fontFile come out empty.
TEST_F(SystemPanels, AFamilyFontconfigLacksPostsNothing) {
  tools::MyFontPanelMac wrapper;
  pickFont(font("Tamlivo No Such Family", 12));
  EXPECT_TRUE(bus.posts.empty());
  EXPECT_TRUE(FontPanelMac::fontFile(font("Tamlivo No Such Family", 12)).empty());
}

// The null file and the -1 index leave FC_FILE and FC_INDEX out of the pattern, so absent fields
// are tested as well.
struct MatchRow {
  const char* label;
  std::vector<const char*> families;
  const char* file;  // null: none
  int index;         // -1: none
  bool accepted;
};

void PrintTo(const MatchRow& row, std::ostream* out) { *out << row.label; }

class SystemPanelsFontMatch : public ::testing::TestWithParam<MatchRow> {};

// fontconfig's answer for "DejaVu Sans", built by hand: only a first face of that family counts.
TEST_P(SystemPanelsFontMatch, OnlyAFirstFaceOfTheFamilyAskedForGivesAFile) {
  const MatchRow& row = GetParam();
  // The test owns the pattern and destroys it after the check; a rejected match must yield the
  // empty string.
  FcPattern* match = FcPatternCreate();
  const auto text = [](const char* s) { return reinterpret_cast<const FcChar8*>(s); };
  for (const char* family : row.families) FcPatternAddString(match, FC_FAMILY, text(family));
  if (row.file) FcPatternAddString(match, FC_FILE, text(row.file));
  if (row.index >= 0) FcPatternAddInteger(match, FC_INDEX, row.index);
  EXPECT_EQ(FontPanelMac::fileOfMatch(match, "DejaVu Sans"), row.accepted ? row.file : "");
  FcPatternDestroy(match);
}

// Family matching ignores case and blanks ("dejavusans") and may find the family among others. A
// missing index counts as the first face, but face 2 of a collection, another family, a missing
// file or an empty file gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Rules, SystemPanelsFontMatch,
    ::testing::Values(MatchRow{"FirstFace", {"DejaVu Sans"}, "/fonts/DejaVuSans.ttf", 0, true},
                      MatchRow{"NoIndexGiven", {"DejaVu Sans"}, "/fonts/DejaVuSans.ttf", -1, true},
                      MatchRow{"FamilyAmongOthersCaseAndBlanks", {"Sans", "dejavusans"}, "/fonts/d.ttf", 0, true},
                      MatchRow{"LaterFaceOfACollection", {"DejaVu Sans"}, "/fonts/all.ttc", 2, false},
                      MatchRow{"StandInFamily", {"Liberation Sans"}, "/fonts/LiberationSans.ttf", 0, false},
                      MatchRow{"NoFile", {"DejaVu Sans"}, nullptr, 0, false},
                      MatchRow{"EmptyFile", {"DejaVu Sans"}, "", 0, false}),
    [](const ::testing::TestParamInfo<MatchRow>& info) { return std::string(info.param.label); });

// The first wrapper opens and closes at once, and the 72-point start is checked after it. The
// user's 24-point choice, made while no wrapper is open, survives a reopen, and none of these
// steps posts.
TEST_F(SystemPanels, TheFontDialogStartsOnTheSeventyTwoPointSystemFontAndKeepsTheUsersChoice) {
  { tools::MyFontPanelMac wrapper; }
  const QFont start = host.fontDialog().currentFont();
  EXPECT_EQ(start.pointSize(), 72);
  const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  EXPECT_EQ(QFontInfo(start).family(), QFontInfo(system).family());

  host.fontDialog().setCurrentFont(font("DejaVu Serif", 24));
  tools::MyFontPanelMac again;
  EXPECT_EQ(host.fontDialog().currentFont().pointSize(), 24) << "a later open leaves the choice";
  EXPECT_TRUE(bus.posts.empty()) << "opening posts nothing";
}

}  // namespace
