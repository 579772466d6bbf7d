// What the program takes of a decoder's answer, from a stand-in helper (tamlivo-fake-decoder) that
// answers as each picture file tells it: memory for exactly the pixels judged from the header,
// sealed before the decoder gets it, and only an answer of that picture's size, fitted as asked
// or turned a quarter by its orientation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <opencv2/core.hpp>
#include <ostream>
#include <string>

#include "DecoderLauncher.h"
#include "DecoderTestSupport.h"
#include "ImageDecoder.h"
#include "ImageFixtures.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using Reason = imageio::Refusal::Reason;
using imageio::detail::DecoderLauncher;

class DecoderAnswer : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path fake = fs::read_symlink("/proc/self/exe").parent_path() / "tamlivo-fake-decoder";
    ASSERT_TRUE(fs::exists(fake)) << fake;
    DecoderLauncher::useHelperForTests(fake.string());
  }
  void TearDown() override { DecoderLauncher::useHelperForTests({}); }

  // A real PNG of width x height, or a JPEG with that EXIF orientation, followed by what the
  // stand-in is told.
  fs::path picture(int width, int height, const std::string& told = {}, int orientation = 0) {
    const cv::Mat bgr(height, width, CV_8UC3, cv::Scalar(1, 2, 3));
    std::vector<std::uint8_t> bytes =
        orientation > 0 ? fixtures::jpegWithOrientation(bgr, orientation) : fixtures::encode(".png", bgr);
    bytes.insert(bytes.end(), told.begin(), told.end());
    const fs::path path = dir / ("p" + std::to_string(++m_files) + (orientation > 0 ? ".jpg" : ".png"));
    fixtures::writeBytes(path, bytes);
    return path;
  }

  test::TempDir dir;

 private:
  int m_files = 0;
};

// The stand-in answers only when the memory it was handed is sealed at the size the program
// judged (or its fit): the decoder cannot make the program hold more.
TEST_F(DecoderAnswer, ThePixelsMemoryIsSealedAtTheJudgedSize) {
  imageio::Image image;
  imageio::Refusal why;
  ASSERT_TRUE(imageio::readImage(picture(3, 2), image, &why)) << int(why.reason);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.rgba, std::vector<std::uint8_t>({10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30,
                                                   255, 10, 20, 30, 255, 10, 20, 30, 255}));
  bool scaled = false;
  ASSERT_TRUE(imageio::readFittedImage(picture(300, 200), 64, image, scaled, &why)) << int(why.reason);
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 42);
  EXPECT_TRUE(scaled);
}

// A helper that ends as it is handed a picture, before or after it says it took it, took nothing
// of it: the picture goes to another helper.
TEST_F(DecoderAnswer, APictureWhoseHelperEndedAsItWasHandedOverGoesToAnother) {
  for (const char* told : {"die before taking", "die after taking"}) {
    SCOPED_TRACE(told);
    imageio::Image image;
    imageio::Refusal why;
    EXPECT_TRUE(imageio::readImage(picture(3, 2, told), image, &why)) << int(why.reason);
    EXPECT_EQ(image.width, 3);
  }
}

// A helper that heard a decoder hang up and told nothing more of it answers all the same: the
// picture is refused once the helper has had as long as it has to take a launch, and the next
// picture goes to the same helper. A helper is replaced for its own silence, not a decoder's.
TEST_F(DecoderAnswer, AHelperThatHeardAHangUpIsKeptThoughItToldNothingMore) {
  imageio::Image image;
  ASSERT_TRUE(imageio::readImage(picture(3, 2), image));
  const std::vector<pid_t> helpers = fixtures::childrenOf(getpid());
  ASSERT_EQ(helpers.size(), 1u);
  imageio::Refusal why;
  EXPECT_FALSE(imageio::readImage(picture(3, 2, "hang up, then nothing"), image, &why));
  EXPECT_EQ(why.reason, Reason::DecoderStalled);
  EXPECT_TRUE(imageio::readImage(picture(3, 2), image, &why)) << testing::PrintToString(why.reason);
  EXPECT_EQ(fixtures::childrenOf(getpid()), helpers) << "the helper was replaced";
}

struct Answer {
  const char* name;
  int width, height, fitSide;
  const char* told;
  bool taken;
  int orientation = 0;  // a JPEG's EXIF orientation; 0: a PNG
};

void PrintTo(const Answer& row, std::ostream* out) { *out << row.name; }

class DecoderAnswerOfSize : public DecoderAnswer, public testing::WithParamInterface<Answer> {};

TEST_P(DecoderAnswerOfSize, IsTakenOnlyForThePictureJudged) {
  const Answer& row = GetParam();
  const fs::path path = picture(row.width, row.height, row.told, row.orientation);
  imageio::Image image;
  imageio::Refusal why;
  bool scaled = false;
  const bool taken = row.fitSide > 0 ? imageio::readFittedImage(path, row.fitSide, image, scaled, &why)
                                     : imageio::readImage(path, image, &why);
  EXPECT_EQ(taken, row.taken);
  EXPECT_EQ(why.reason, row.taken ? Reason::None : Reason::DecoderFailed);
  if (!taken) EXPECT_TRUE(image.rgba.empty());
}

const Answer kAnswers[] = {
    {"LargerThanItsHeader", 2, 2, 0, "answer 8192 8192 8192 8192", false},
    {"LargerThanTheFitAsked", 300, 200, 64, "answer 16384 16384 16384 16384", false},
    {"SmallerThanItsHeader", 4, 4, 0, "answer 2 2 2 2", false},
    {"TheFitOfAnotherPicture", 300, 200, 64, "answer 64 42 301 200", false},
    {"WholeWhereAFitWasAsked", 300, 200, 64, "answer 300 200 300 200", false},
    {"TurnedHalfway", 300, 200, 64, "answer 42 64 300 200", false},
    // The EXIF orientation turns a picture a quarter: its sides swap.
    {"TurnedAQuarter", 3, 2, 0, "answer 2 3 2 3", true, 6},
    {"FittedAndTurnedAQuarter", 300, 200, 64, "answer 42 64 200 300", true, 6},
    // Nothing in a PNG turns it.
    {"TurnedWithoutAnOrientation", 3, 2, 0, "answer 2 3 2 3", false},
    {"FittedAndTurnedWithoutAnOrientation", 300, 200, 64, "answer 42 64 200 300", false},
};
INSTANTIATE_TEST_SUITE_P(Answers, DecoderAnswerOfSize, testing::ValuesIn(kAnswers),
                         [](const testing::TestParamInfo<Answer>& info) { return std::string(info.param.name); });

}  // namespace
