/*
 * Tests the svg2png tool in three layers. First come checkSvgTiny's refusal messages for content
 * Qt SVG would not draw. Next come rasterizeSvg's sizing and failure cases. Last comes
 * runSvg2Png's command-line behaviour with exit codes 0, 1 and 2. Every document is built by
 * tiny() as a 4x2 SVG Tiny 1.2 document, and pixels are read back through Qt as ARGB values.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <sstream>

#include "Svg2Png.h"
#include "SvgCheck.h"
#include "SvgRasterizer.h"
#include "TempDir.h"

namespace {

// A document of the artwork's kind around the given body.
QByteArray tiny(const char* body, const char* box = "0 0 4 2") {
  return QByteArray(
             R"(<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" )") +
         "width=\"4\" height=\"2\" viewBox=\"" + box + "\">\n" + body + "\n</svg>\n";
}

// Red on the left half, nothing on the right.
const char* kLeftHalf = R"(<rect x="0" y="0" width="2" height="2" fill="#ff0000"/>)";

void writeFile(const std::string& path, const QByteArray& bytes) {
  QFile file(QString::fromStdString(path));
  // An ASSERT inside a void helper returns from the helper only, not from the calling test.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray readFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  // An unreadable file reads as empty, so a later comparison fails instead of crashing.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(SvgCheck, RefusesWhatQtSvgWouldNotDraw) {
  const std::pair<QByteArray, QString> cases[] = {
      {tiny(kLeftHalf), ""},
      {tiny(
           R"(<defs><linearGradient id="g"><stop offset="0" stop-color="#fff"/></linearGradient></defs>
               <g opacity="0.5"><use xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="#g"/></g>)"),
       ""},
      {tiny(
           R"(<metadata><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"/></metadata>)"),
       ""},
      {tiny("<filter id=\"f\"/>"), "line 2: <filter> is not drawn"},
      {tiny("<text x=\"0\" y=\"1\">A</text>"), "line 2: <text> is not drawn"},
      {tiny("<image width=\"1\" height=\"1\"/>"), "line 2: <image> is not drawn"},
      {tiny("<clipPath id=\"c\"/>"), "line 2: <clipPath> is not drawn"},
      {tiny("<x:rect xmlns:x=\"urn:other\"/>"), "line 2: <x:rect> is not drawn"},
      {tiny("<rect width=\"1\" height=\"1\" mask=\"url(#m)\"/>"), "line 2: 'mask' is not drawn"},
      {tiny("<rect width=\"1\" height=\"1\" style=\"fill:red; clip-path:url(#c)\"/>"),
       "line 2: 'clip-path' is not drawn"},
      {tiny(R"(<use xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="other.svg#a"/>)"),
       "line 2: reference 'other.svg#a' leaves the document"},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" version="1.1"/>)",
       "line 1: the <svg> must say version=\"1.2\" baseProfile=\"tiny\""},
      {R"(<svg version="1.2" baseProfile="tiny"/>)",
       "line 1: the document is not an <svg> of the SVG namespace"},
      {tiny("<rect>"), "line 3: Opening and ending tag mismatch."},
      {"", "line 1: Premature end of document."},
  };
  // The document is printed alongside any mismatch, so the failing case is easy to find.
  for (const auto& [svg, problem] : cases) {
    EXPECT_EQ(svg2png::checkSvgTiny(svg).toStdString(), problem.toStdString()) << svg.toStdString();
  }
}

TEST(SvgRasterizer, FillsTheAskedSizeWithTheViewBox) {
  // QSize() is empty, so the view box's own 4x2 size is used, as the expected size shows.
  for (const QSize size : {QSize(4, 2), QSize(8, 4), QSize()}) {
    const svg2png::Raster raster = svg2png::rasterizeSvg(tiny(kLeftHalf), size);
    ASSERT_FALSE(raster.image.isNull()) << raster.error.toStdString();
    const QSize expected = size.isEmpty() ? QSize(4, 2) : size;
    EXPECT_EQ(raster.image.size(), expected);
    // 0xFFFF0000 is opaque red in ARGB, and 0 is the fully transparent right half.
    EXPECT_EQ(raster.image.pixel(0, 0), 0xFFFF0000u);
    // These checks take the last column of the red half and the first column of the clear half.
    // The split must land exactly at width/2: for 8x4, columns 0 to 3 are red and 4 to 7 are
    // clear.
    EXPECT_EQ(raster.image.pixel(expected.width() / 2 - 1, expected.height() - 1), 0xFFFF0000u);
    EXPECT_EQ(raster.image.pixel(expected.width() / 2, 0), 0u);
    EXPECT_EQ(raster.image.pixel(expected.width() - 1, expected.height() - 1), 0u);
  }
}

TEST(SvgRasterizer, FailsRatherThanDrawWrongly) {
  // Each result is paired with text that its error must contain. 8x8 would distort the 2:1 view
  // box, and 8194x4097 exceeds the 4096 limit. An unresolved fill is reported with line and
  // column, and checkSvgTiny's refusals carry through unchanged.
  const std::pair<svg2png::Raster, const char*> cases[] = {
      {svg2png::rasterizeSvg(tiny(kLeftHalf), QSize(8, 8)),
       "view box 4x2 would be stretched into 8x8"},
      {svg2png::rasterizeSvg(tiny(kLeftHalf), QSize(8194, 4097)),
       "size 8194x4097 is outside 1 to 4096 pixels a side"},
      {svg2png::rasterizeSvg(tiny(R"svg(<rect width="1" height="1" fill="url(#nowhere)"/>)svg"),
                             QSize(4, 2)),
       "line 3:6: Could not resolve property: #nowhere"},
      {svg2png::rasterizeSvg(tiny("<filter id=\"f\"/>"), QSize(4, 2)),
       "line 2: <filter> is not drawn"},
  };
  for (const auto& [raster, error] : cases) {
    // A failure yields a null image, never a partly drawn one.
    EXPECT_TRUE(raster.image.isNull()) << error;
    EXPECT_NE(raster.error.toStdString().find(error), std::string::npos)
        << raster.error.toStdString();
  }
}

TEST(Svg2Png, WritesAnRgbaPngOfTheAskedSize) {
  test::TempDir dir;
  const std::string in = (dir / "in.svg").string(), out = (dir / "out.png").string();
  writeFile(in, tiny(kLeftHalf));
  std::ostringstream err;
  // --size WxH sets the output size, and 16x8 keeps the 2:1 view box, so red covers columns 0 to
  // 7.
  ASSERT_EQ(svg2png::runSvg2Png({"--size", "16x8", in, out}, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  QImageReader reader(QString::fromStdString(out));
  EXPECT_EQ(reader.format(), "png");
  const QImage image = reader.read();
  EXPECT_EQ(image.size(), QSize(16, 8));
  EXPECT_TRUE(image.hasAlphaChannel());
  // Pixel (3,3) lies in the red left half and (12,3) in the clear right half of the 16x8 image.
  EXPECT_EQ(image.pixel(3, 3), 0xFFFF0000u);
  EXPECT_EQ(image.pixel(12, 3), 0u);
}

TEST(Svg2Png, AFailureLeavesTheOldPictureAndSaysWhy) {
  test::TempDir dir;
  const std::string in = (dir / "in.svg").string(), out = (dir / "out.png").string();
  writeFile(in, tiny("<text>A</text>"));
  // The stale "old" contents must survive the failed run unchanged.
  writeFile(out, "old");
  std::ostringstream err;
  EXPECT_EQ(svg2png::runSvg2Png({in, out}, err), 1);
  // The error is one line: the input path, a colon, then the checker's message.
  EXPECT_EQ(err.str(), in + ": line 2: <text> is not drawn\n");
  EXPECT_EQ(readFile(out), "old");

  std::ostringstream missing;
  // A missing input also exits with 1, and the message names that file.
  EXPECT_EQ(svg2png::runSvg2Png({(dir / "none.svg").string(), out}, missing), 1);
  EXPECT_NE(missing.str().find("none.svg: "), std::string::npos);

  writeFile(in, tiny(kLeftHalf));
  std::ostringstream noFolder;
  // An output folder that does not exist is reported against the output's name.
  EXPECT_EQ(svg2png::runSvg2Png({in, (dir / "no/such/folder/out.png").string()}, noFolder), 1);
  EXPECT_NE(noFolder.str().find("out.png: "), std::string::npos);
}

TEST(Svg2Png, RefusesBadArguments) {
  // Each case must exit with 2 and print the usage line. The cases cover a wrong argument count,
  // --size with no WxH value or with a zero or negative side, and an unknown option.
  const std::vector<std::string> cases[] = {
      {},
      {"in.svg"},
      {"in.svg", "out.png", "extra.png"},
      {"--size", "in.svg", "out.png"},
      {"--size", "16", "in.svg", "out.png"},
      {"--size", "0x8", "in.svg", "out.png"},
      {"--size", "-4x8", "in.svg", "out.png"},
      {"--scale", "2", "in.svg", "out.png"},
  };
  for (const auto& args : cases) {
    std::ostringstream err;
    // PrintToString shows which argument vector failed.
    EXPECT_EQ(svg2png::runSvg2Png(args, err), 2) << testing::PrintToString(args);
    EXPECT_NE(err.str().find("usage: svg2png"), std::string::npos);
  }
}
