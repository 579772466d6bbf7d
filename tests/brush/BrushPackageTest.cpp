/*
 * Checks the built brush package both directly through libzip and through BrushPackage, and the
 * probe tool's package and history-save commands. The 16-character key from built_package_key must
 * decrypt each of the three entries to the bytes of its source file. Wrong passwords must never
 * load a brush. The probe lists entries with their method and encryption, prints one line per
 * setting for an entry, and saves a creation-only history container.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <sstream>

#include "Brush.h"
#include "BrushPackage.h"
#include "CGZIP2AT.h"
#include "PackageFixture.h"
#include "Probe.h"
#include "TempDir.h"

namespace {
const char* const kBrushes[] = {"brush_1.bru", "eraser_1.bru", "pen_1.bru"};
}

// Reads each entry in 512-byte chunks until zip_fread stops returning data; a final 0 means the
// whole entry was read and decrypted, not an error. zip_discard closes the archive without writing
// to it.
TEST(BrushPackage, EntriesReadBackAsTheirSources) {
  const std::string key = brushtest::built_package_key();
  ASSERT_EQ(key.size(), 16u);
  int error = 0;
  zip_t* archive = zip_open(brushtest::built_package_path().c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(zip_get_num_entries(archive, 0), 3);
  for (const char* name : kBrushes) {
    zip_file_t* file = zip_fopen_encrypted(archive, name, 0, key.c_str());
    ASSERT_NE(file, nullptr) << name;
    std::string text;
    char buffer[512];
    zip_int64_t n;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(n));
    EXPECT_EQ(n, 0) << name;
    EXPECT_EQ(zip_fclose(file), 0) << name;
    EXPECT_TRUE(text == brushtest::read_bytes(brushtest::brush_source_path(name))) << name;
  }
  zip_discard(archive);
}

// Before any password is set the load fails. Each of 1000 wrong 16-character passwords must be
// refused and leave hardness at 0; the real key then loads hardness 1.
TEST(BrushPackage, WrongPasswordsNeverGiveABrush) {
  auto package = corvel::BrushPackage::open(brushtest::built_package_path().c_str());
  ASSERT_TRUE(package);
  corvel::Brush brush;
  EXPECT_EQ(corvel::LoadBrushSettingFromPackage(*package, "pen_1.bru", &brush), -1);  // none
  const std::string key = brushtest::built_package_key();
  int refused = 0;
  for (int i = 0; i < 1000; ++i) {
    std::string wrong = "WrongPassword" + std::to_string(1000 + i);
    wrong.resize(16, '#');
    package->set_password(wrong);
    refused += corvel::LoadBrushSettingFromPackage(*package, "pen_1.bru", &brush) == -1;
  }
  EXPECT_EQ(refused, 1000);
  EXPECT_EQ(brush.get_base_value(corvel::BRUSH_HARDNESS), 0.0f);
  package->set_password(key);
  EXPECT_EQ(corvel::LoadBrushSettingFromPackage(*package, "pen_1.bru", &brush), 0);
  EXPECT_EQ(brush.get_base_value(corvel::BRUSH_HARDNESS), 1.0f);
}

TEST(CrProbe, PackageListsAndPrintsEntries) {
  const std::string package = brushtest::built_package_path();
  std::ostringstream list, err;
  // Each listed line is the entry name, its compression method and its encryption, in archive
  // order.
  ASSERT_EQ(brushtest::run_probe({"package", package, "--list"}, list, err), 0);
  EXPECT_EQ(list.str(), "brush_1.bru deflate pkware\neraser_1.bru deflate pkware\npen_1.bru deflate pkware\n");

  for (const char* entry : {"PEN_1.BRU", "ERASER_1.BRU"}) {
    std::ostringstream out;
    ASSERT_EQ(brushtest::run_probe({"package", package, entry}, out, err), 0);
    std::istringstream lines(out.str());
    std::vector<std::string> settings;
    for (std::string line; std::getline(lines, line);) settings.push_back(line);
    ASSERT_EQ(settings.size(), 38u);
    EXPECT_EQ(settings[1], "opaque_multiply 1.000000");
    EXPECT_EQ(settings[4], "hardness 1.000000");
    EXPECT_EQ(settings[29], std::string("eraser ") + (entry[0] == 'E' ? "1.000000" : "0.000000"));
  }
  std::ostringstream none;
  EXPECT_EQ(brushtest::run_probe({"package", package, "nope.bru"}, none, err), 1);
  EXPECT_EQ(none.str(), "");
}

// The probe echoes the creation and destruction lines. Only the two low bytes of the length prefix
// are compared with the member size. The payload, inflated with a 1 << 20 limit, is 40 bytes:
// nSize 40, count 1, then a 28-byte record holding the creation line with its terminator.
TEST(CrProbe, HistorySaveWritesTheContainer) {
  test::TempDir dir;
  const std::string path = dir / "h.bin";
  std::ostringstream out, err;
  testing::internal::CaptureStdout();
  ASSERT_EQ(brushtest::run_probe({"history-save", path, "--id", "1700000000"}, out, err), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "CreateCanvas = 1700000000\n\rDestroyCanvas = 1700000000\n\r");
  const std::string bytes = brushtest::read_bytes(path);
  ASSERT_GT(bytes.size(), 14u);
  EXPECT_EQ(std::uint32_t(std::uint8_t(bytes[0])) | std::uint32_t(std::uint8_t(bytes[1])) << 8,
            bytes.size() - 4);
  EXPECT_EQ(bytes.substr(4, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10));
  const corvel::CGZIP2AT payload(reinterpret_cast<const unsigned char*>(bytes.data()) + 4,
                                 bytes.size() - 4, 1 << 20);
  ASSERT_TRUE(payload.ok());
  ASSERT_EQ(payload.Length, 40u);
  EXPECT_EQ(payload.data()[0], 40);
  EXPECT_EQ(payload.data()[4], 1);
  EXPECT_EQ(payload.data()[8], 28);
  EXPECT_STREQ(payload.data() + 12, "CreateCanvas = 1700000000\n\r");
}
