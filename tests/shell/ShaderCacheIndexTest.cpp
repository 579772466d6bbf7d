// The GL driver's shader cache index reserved before GL loads, on a small tmpfs of the test's own
// with the room each case leaves: a whole index keeps the cache on; where the disk cannot give an
// index its space, the cache is off for the run, a new index is not left behind and an existing
// one keeps its entries.

#include "GlShaderCacheIndex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "PrivateMounts.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDiskBytes = 4 << 20;
// An entry's place in the index and the bytes a cache that ran before left in it.
constexpr long long kEntryAt = 8 + 20 * 1234;
const std::string kEntry = "twenty bytes of key.";

std::uintmax_t freeBytes(const fs::path& folder) {
  struct statvfs disk {};
  return statvfs(folder.c_str(), &disk) == 0 ? std::uintmax_t(disk.f_bavail) * disk.f_frsize : 0;
}

constexpr std::uintmax_t kAllTheRoom = UINTMAX_MAX;

// Leaves that many bytes of the disk free (as near as its pages allow).
bool leaveRoom(const fs::path& folder, std::uintmax_t room) {
  const std::uintmax_t free = freeBytes(folder);
  if (room == kAllTheRoom) return true;
  if (free < room) return false;
  std::ofstream fill(folder / "fill", std::ios::binary);
  const std::string block(1 << 16, '\0');
  for (std::uintmax_t left = free - room; left > 0;) {
    const std::uintmax_t n = std::min<std::uintmax_t>(left, block.size());
    fill.write(block.data(), std::streamsize(n));
    left -= n;
  }
  return bool(fill.flush());
}

std::optional<std::string> readAt(const fs::path& file, long long at, std::size_t bytes) {
  std::ifstream in(file, std::ios::binary);
  std::string text(bytes, '\0');
  if (!in.seekg(at) || !in.read(text.data(), std::streamsize(bytes))) return std::nullopt;
  return text;
}

// An index as a cache that ran before leaves it: its first bytes and one entry written, the rest
// holes unless whole.
bool writeIndex(const fs::path& index, bool whole) {
  fs::create_directories(index.parent_path());
  const int fd = ::open(index.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool written = ftruncate(fd, GlShaderCacheIndex::kIndexBytes) == 0 &&
                 (!whole || posix_fallocate(fd, 0, GlShaderCacheIndex::kIndexBytes) == 0);
  for (const long long at : {0LL, kEntryAt})
    written = written && pwrite(fd, kEntry.data(), kEntry.size(), at) == ssize_t(kEntry.size());
  close(fd);
  return written;
}

enum class Before { Nothing, IndexWithAnEntry, WholeIndex };

struct Case {
  const char* what;
  Before before;
  std::uintmax_t room;  // left on the disk after what was there before
  bool indexKept;
  bool cacheOn;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class ShaderCacheIndex : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!test::privateMountsRefusal().empty()) GTEST_SKIP() << test::privateMountsRefusal();
    for (const char* name : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE", "MESA_DISK_CACHE_SINGLE_FILE",
                             "MESA_GLSL_CACHE_DIR"})
      unsetenv(name);
    setenv("MESA_SHADER_CACHE_DIR", (disk / "cache").c_str(), 1);
  }

  test::TempDir disk;
};

TEST_P(ShaderCacheIndex, GetsItsWholeSpaceOrTurnsTheCacheOff) {
  const Case& c = GetParam();
  test::Tmpfs tmpfs(disk.path(), kDiskBytes);
  ASSERT_TRUE(tmpfs.ok()) << tmpfs.error();
  const fs::path folder = GlShaderCacheIndex::folder();
  ASSERT_EQ(folder, disk / "cache" / "mesa_shader_cache");
  const fs::path index = folder / "index";
  if (c.before != Before::Nothing) ASSERT_TRUE(writeIndex(index, c.before == Before::WholeIndex));
  ASSERT_TRUE(leaveRoom(disk.path(), c.room));

  GlShaderCacheIndex::reserveOrTurnOff();

  const char* off = std::getenv("MESA_SHADER_CACHE_DISABLE");
  EXPECT_EQ(off == nullptr, c.cacheOn) << (off ? off : "");
  if (!c.cacheOn) EXPECT_STREQ(off, "true");
  ASSERT_EQ(fs::exists(index), c.indexKept);
  if (!c.indexKept) return;
  EXPECT_EQ(fs::file_size(index), std::uintmax_t(GlShaderCacheIndex::kIndexBytes));
  struct stat held {};
  ASSERT_EQ(stat(index.c_str(), &held), 0);
  if (c.cacheOn) EXPECT_GE(held.st_blocks * 512, GlShaderCacheIndex::kIndexBytes) << "the index has holes";
  if (c.before != Before::Nothing) {
    EXPECT_EQ(readAt(index, 0, kEntry.size()), kEntry);
    EXPECT_EQ(readAt(index, kEntryAt, kEntry.size()), kEntry);
  }
}

// The index takes about 1.3 MB; the disk holds 4 MiB.
const Case kCases[] = {
    {"NewIndexWithRoom", Before::Nothing, kAllTheRoom, true, true},
    {"NewIndexWithoutRoom", Before::Nothing, 100 << 10, false, false},
    {"IndexWithAnEntryWithoutRoomForItsHoles", Before::IndexWithAnEntry, 100 << 10, true, false},
    {"IndexWithAnEntryOnAFullDisk", Before::IndexWithAnEntry, 0, true, false},
    {"WholeIndexOnAFullDisk", Before::WholeIndex, 0, true, true},
};

INSTANTIATE_TEST_SUITE_P(OnASmallDisk, ShaderCacheIndex, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
