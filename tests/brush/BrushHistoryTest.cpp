/*
 * Tests the canvas event history: how API calls are logged as text lines, how the history is saved
 * to and read from a container file, and which damaged containers are refused without changing the
 * history. The fixture fixes the canvas clock and a decimal-comma locale so lines are predictable,
 * and load and saved go through temporary files. A container is a four-byte little-endian length
 * followed by gzip data. Its payload, as the hand-made ones show, holds nSize, a record count,
 * then records each prefixed by their length.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CA2GZIPT.h"
#include "CanvasClock.h"
#include "Corvelapi.h"
#include "DecimalCommaLocale.h"
#include "PackageFixture.h"
#include "TempDir.h"
#include "TileStore.h"

namespace {

// Reads each line through a 300-byte buffer, the size CR_GetEvent is given throughout these tests.
std::vector<std::string> events(CR_HCANVAS canvas) {
  std::vector<std::string> out;
  for (int i = 0; i < CR_GetEventCount(canvas); ++i) {
    char line[300];
    EXPECT_EQ(CR_GetEvent(canvas, i, line), 0);
    out.push_back(line);
  }
  return out;
}

// Runs under a decimal comma, with the canvas clock at 1700000000.
class BrushHistory : public ::testing::Test {
 protected:
  // The clock is set before the canvas is created so that the creation line already carries
  // 1700000000.
  void SetUp() override {
    ASSERT_TRUE(locale.ok());
    corvel::set_canvas_clock([]() -> std::uint32_t { return 1700000000u; });
    canvas = CR_CreateCanvas();
    CR_SetTileProvider(canvas, &tiles);
  }
  // The canvas is destroyed before the clock hook is cleared, so anything logged on destruction
  // still sees the fixed clock.
  void TearDown() override {
    CR_DestroyCanvas(canvas);
    corvel::set_canvas_clock(nullptr);
  }
  // The container bytes for a payload made by hand.
  static std::string container_of(const std::string& payload) {
    const corvel::CA2GZIPT member(payload.data(), long(payload.size()));
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[std::size_t(i)] = char((member.size() >> (8 * i)) & 0xff);
    bytes.append(reinterpret_cast<const char*>(member.data()), member.size());
    return bytes;
  }
  static std::string u32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[std::size_t(i)] = char((v >> (8 * i)) & 0xff);
    return s;
  }
  // GetEventsFromFile appends to the canvas's current history; the round-trip test relies on this
  // when it expects the lines twice.
  int load(const std::string& bytes) {
    const std::string path = dir / "load.bin";
    brushtest::write_bytes(path, bytes);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const int result = GetEventsFromFile(canvas, file);
    std::fclose(file);
    return result;
  }
  std::string saved() {
    const std::string path = dir / "saved.bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_EQ(CR_SaveEventsToFile(canvas, file), 0);
    std::fclose(file);
    return brushtest::read_bytes(path);
  }

  test::ScopedDecimalCommaLocale locale;
  test::TempDir dir;
  brushtest::TileStore tiles;
  CR_HCANVAS canvas = nullptr;
};

}  // namespace

// Only calls given a canvas are logged: creating the brush with no canvas adds nothing, and
// destroying it adds no line either. Floats print with a point despite the decimal-comma locale,
// and every line ends in "\n\r". An index of -1 or one past the last line returns -1 and leaves
// the buffer as it was.
TEST_F(BrushHistory, LinesAreFormattedInTheCLocale) {
  const std::string path = dir / "pen.bru";
  brushtest::write_bytes(path, "opaque 1\n");
  CR_HBRUSH brush = CR_CreateBrush(nullptr, path.c_str());
  CR_SetBrushParam(canvas, brush, 3, 2.5f);
  CR_SetBrushParam(nullptr, brush, 4, 1.0f);  // no canvas: not logged
  CR_StrokeTo(canvas, brush, 255, 10, 20, 1.0f, 5.1f);
  CR_DestroyBrush(canvas, brush);
  const std::vector<std::string> expected{
      "CreateCanvas = 1700000000\n\r",
      "SetBrushParam canvas = 1700000000, nItem = 3, fValue= 2.500000 \n\r",
      "StrokeTo canvas = 1700000000, color=255, x= 10, y= 20, pressure = 1.000000, interval=5.100000\n\r"};
  EXPECT_EQ(events(canvas), expected);
  char untouched[300] = "x";
  EXPECT_EQ(CR_GetEvent(canvas, -1, untouched), -1);
  EXPECT_EQ(CR_GetEvent(canvas, 3, untouched), -1);
  EXPECT_STREQ(untouched, "x");
}

// A 400-character file name is cut so the line is 299 characters, one short of the 300-byte
// buffer, and the cut line still ends in "\n\r".
TEST_F(BrushHistory, LongLinesAreCutTo299Characters) {
  CR_SetBackGround(canvas, std::string(400, 'p').c_str());
  const std::string line = events(canvas).back();
  EXPECT_EQ(line.size(), 299u);
  EXPECT_EQ(line.substr(0, 42), "SetBackGround canvas = 1700000000 file = p");
  EXPECT_EQ(line.substr(297), "\n\r");
}

// Saving and loading back appends a copy of every line. The gzip size trailer of a creation-only
// history is 40: 8 bytes of nSize and count, a 4-byte record length and the 28-byte line with its
// terminator.
TEST_F(BrushHistory, ContainerRoundTrips) {
  CR_SetBackGround(canvas, "/tmp/paper.png");
  const std::string bytes = saved();
  EXPECT_EQ(bytes.substr(4, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10));
  const std::vector<std::string> before = events(canvas);
  ASSERT_EQ(load(bytes), 0);
  std::vector<std::string> twice = before;
  twice.insert(twice.end(), before.begin(), before.end());
  EXPECT_EQ(events(canvas), twice);

  // A history holding only the creation line: a payload of 40 bytes.
  CR_HCANVAS fresh = CR_CreateCanvas();
  const std::string path = dir / "fresh.bin";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_EQ(CR_SaveEventsToFile(fresh, file), 0);
  std::fclose(file);
  CR_DestroyCanvas(fresh);
  const std::string member = brushtest::read_bytes(path).substr(4);
  EXPECT_EQ(member.substr(member.size() - 4), u32(40));

  EXPECT_EQ(load(""), 0);  // nothing to read: an empty container
  EXPECT_EQ(load(u32(0)), 0);
}

// A member followed by a second one decodes both: the payload may be split between them, as
// long as nSize covers both.
TEST_F(BrushHistory, ContainerOfTwoMembers) {
  // Each record is a length of 5 and the four visible characters plus the string's terminator.
  const std::string records = u32(5) + std::string("ab\n\r", 5) + u32(5) + std::string("cd\n\r", 5);
  // Cuts the payload in half and compresses each half as its own gzip member; the outer length
  // covers both members.
  auto split = [&](std::uint32_t nSize) {
    const std::string payload = u32(nSize) + u32(2) + records;
    const std::size_t half = payload.size() / 2;
    const corvel::CA2GZIPT first(payload.data(), long(half));
    const corvel::CA2GZIPT second(payload.data() + half, long(payload.size() - half));
    std::string members(reinterpret_cast<const char*>(first.data()), first.size());
    members.append(reinterpret_cast<const char*>(second.data()), second.size());
    return u32(std::uint32_t(members.size())) + members;
  };
  const int count = CR_GetEventCount(canvas);
  // 8 bytes of header plus two 9-byte records: nSize 26 is the whole payload.
  EXPECT_EQ(load(split(8 + 9 + 9)), 0);
  ASSERT_EQ(CR_GetEventCount(canvas), count + 2);
  EXPECT_EQ(events(canvas)[std::size_t(count)], "ab\n\r");
  EXPECT_EQ(events(canvas)[std::size_t(count) + 1], "cd\n\r");
  // nSize covering the first member's share only.
  EXPECT_EQ(load(split(13)), -1);
  EXPECT_EQ(CR_GetEventCount(canvas), count + 2);
}

TEST_F(BrushHistory, BrokenContainersAppendNothing) {
  const std::string good = saved();
  std::string flipped_crc = good;
  // A member ends with four CRC-32 bytes and four size bytes, so size - 6 is the second CRC byte.
  flipped_crc[flipped_crc.size() - 6] ^= 0x01;
  const std::string long_line = std::string(400, 'L');
  // nSize 413 is 4 + 4 + 4 + 401, and the record length 401 covers the 400 characters plus the
  // terminator.
  const std::string long_payload = u32(8 + 405) + u32(1) + u32(401) + long_line + '\0';
  const std::string cases[] = {
      good.substr(0, good.size() - 3),            // truncated
      u32(0xFFFFFFFFu) + good.substr(4),          // N beyond the stream
      flipped_crc,                                // CRC-32 wrong
      container_of(std::string("\x05\0\0\0\0", 5)),  // a 5-byte payload
      container_of(long_payload),                 // a line over 299 characters
      container_of(u32(12) + u32(1) + u32(3)),    // a record past the payload's end
      container_of(u32(99) + u32(0)),             // nSize disagrees with the length
      u32(5) + std::string("\x1f\x8b\x07\0\0", 5),  // not deflate
  };
  const int count = CR_GetEventCount(canvas);
  for (const std::string& bytes : cases) {
    EXPECT_EQ(load(bytes), -1);
    EXPECT_EQ(CR_GetEventCount(canvas), count);
  }
  // Plain payload bytes in place of a gzip member are read as they are.
  const std::string plain = u32(8 + 8) + u32(1) + u32(4) + std::string("abc", 4);
  EXPECT_EQ(load(u32(std::uint32_t(plain.size())) + plain), 0);
  EXPECT_EQ(events(canvas).back(), "abc");
}

// /dev/full accepts the open but fails every write, and a path in a missing directory cannot be
// opened; both give -1. A successful text save holds the creation line alone.
TEST_F(BrushHistory, FailedWritesAreReported) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(CR_SaveEventsToFile(canvas, full), -1);
  std::fclose(full);
  EXPECT_EQ(CR_SaveEventsAsText(canvas, "/dev/full"), -1);
  EXPECT_EQ(CR_SaveEventsAsText(canvas, (dir / "missing/history.txt").c_str()), -1);
  const std::string path = dir / "history.txt";
  EXPECT_EQ(CR_SaveEventsAsText(canvas, path.c_str()), 0);
  EXPECT_EQ(brushtest::read_bytes(path), "CreateCanvas = 1700000000\n\r");
}
