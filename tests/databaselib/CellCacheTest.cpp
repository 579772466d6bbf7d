// The cell cache of a raster layer: order of cached cells, moving between stroke ids, the tile
// provider and the copies handed to the loader.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CellBufferCache.h"
#include "Corvelapi.h"
#include "Database.h"
#include "DocumentTestFiles.h"
#include "TempDir.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

// Turns cell positions into plain pairs, so whole lists compare and print with EXPECT_EQ.
Cells listOf(const std::vector<STROKE_POSXY>& cells) {
  Cells out;
  for (const auto& c : cells) out.emplace_back(c.posX, c.posY);
  return out;
}

// Flattens a version map, in the map's own order, into (x, y, stroke) triples.
std::vector<std::tuple<int, int, int>> listOf(const CellVersionMap& map) {
  std::vector<std::tuple<int, int, int>> out;
  for (const auto& [pos, stroke] : map) out.emplace_back(pos.posX, pos.posY, stroke);
  return out;
}

// Checks all kCellBytes bytes of one cell buffer.
bool allZero(const std::uint8_t* p) {
  for (int i = 0; i < kCellBytes; ++i)
    if (p[i]) return false;
  return true;
}

// Counts the statements of one connection that group rows (the whole-layer version query).
class GroupByCounter {
 public:
  // Traces statements on this connection only while the counter lives; the destructor removes the
  // trace. A block around it limits counting to the calls inside.
  explicit GroupByCounter(sqlite3* db) : m_db(db) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &GroupByCounter::onStatement, this);
  }
  ~GroupByCounter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
  int count() const { return m_count; }

 private:
  // With SQLITE_TRACE_STMT the last argument is the statement's SQL text. It is lower-cased so
  // "GROUP BY" matches in any case.
  static int onStatement(unsigned, void* self, void*, void* sqlText) {
    std::string sql = static_cast<const char*>(sqlText);
    for (auto& ch : sql) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (sql.find("group by") != std::string::npos) ++static_cast<GroupByCounter*>(self)->m_count;
    return 0;
  }
  sqlite3* m_db;
  int m_count = 0;
};

class CellCache : public testing::Test {
 protected:
  static constexpr int kLayer = 4;
  // dir is declared before db, so the temporary directory exists when db is built on a file inside
  // it.
  CellCache() : db((dir / "doc.skdb").string()) {}

  // Queues one cell of the seeded pattern for a stroke. The tests call WaitQueuesEmpty before they
  // read.
  void store(int stroke, int x, int y, std::uint32_t seed, int layer = kLayer) {
    const auto cell = docfix::cellPattern(seed);
    db.AddCellToQueue(cell.data(), x, y, stroke, layer);
  }
  // Strokes 1..24: stroke s writes cell (s % 5, s % 3) of the layer, and cell (9, 9) of another
  // layer, so the layer has many versions per cell and foreign rows in between.
  void storeHistory() {
    // A cell (x, y) repeats every 15 strokes. Strokes 1 and 16 both write (1, 1), so nine cells
    // get two versions and six get one.
    for (int s = 1; s <= 24; ++s) {
      store(s, s % 5, s % 3, 1000 + s);
      store(s, 9, 9, 5000 + s, kLayer + 1);
    }
    db.WaitQueuesEmpty();
  }
  // The reference answer: for each cell, the newest version at or below stroke, straight from the
  // database.
  CellVersionMap newestAt(int stroke) {
    CellVersionMap map;
    db.GetNewestCells(stroke, map, kLayer);
    return map;
  }

  test::TempDir dir;
  CDatabase db;
};

// The expected orders fit the distance |dx| + |dy| from the centre, largest first. In the first
// case (2, 1), (3, 0) and (0, −3) all lie 3 away, so the larger y decides their order.
TEST(CellCacheOrder, FarthestFirstThenLargerYThenLargerX) {
  struct Case {
    int cx, cy;
    Cells keys;
    Cells expected;
  };
  const Case cases[] = {
      {0, 0, {{0, 0}, {3, 0}, {0, -3}, {2, 1}}, {{2, 1}, {3, 0}, {0, -3}, {0, 0}}},
      {0, 0, {{-1, 0}, {1, 0}}, {{1, 0}, {-1, 0}}},
      {5, 5, {{5, 5}, {4, 5}, {5, 4}, {6, 5}, {5, 6}}, {{5, 6}, {6, 5}, {4, 5}, {5, 4}, {5, 5}}},
      {-2, 3, {{-2, 3}, {10, 3}, {-2, -20}}, {{-2, -20}, {10, 3}, {-2, 3}}},
  };
  for (const auto& c : cases) {
    // With no database, the cache only hands out buffers, so the order depends on the keys and the
    // centre alone.
    CCellBufferCache cache(nullptr, 1, 0, 256, c.cx, c.cy);
    std::uint8_t* buffer = nullptr;
    for (auto [x, y] : c.keys) cache.GetCellBuffer(x, y, &buffer, true);
    EXPECT_EQ(listOf(cache.GetCachedCells()), c.expected) << "centre " << c.cx << "," << c.cy;
  }
}

TEST(CellCacheOrder, RecentringKeepsEveryBufferAndReorders) {
  CCellBufferCache cache(nullptr, 1, 0, 256, 0, 0);
  std::vector<std::uint8_t*> before;
  for (auto [x, y] : Cells{{0, 0}, {4, 0}, {-3, 2}}) before.push_back(CR_ProvideTile(&cache, x, y, 0));
  before[1][0] = 77;
  // Seen from (4, 0), the distances are 9 for (−3, 2), 4 for (0, 0) and 0 for (4, 0). That gives
  // the expected order.
  cache.SetCenterCell(4, 0);
  EXPECT_EQ(listOf(cache.GetCachedCells()), (Cells{{-3, 2}, {0, 0}, {4, 0}}));
  // Each cell must still return the very buffer it had before recentring, with the byte 77 written
  // at 557 kept.
  for (auto [i, xy] : {std::pair{0, std::pair{0, 0}}, {1, {4, 0}}, {2, {-3, 2}}})
    EXPECT_EQ(CR_ProvideTile(&cache, xy.first, xy.second, 1), before[i]);
  EXPECT_EQ(before[1][0], 77);
}

TEST_F(CellCache, ProviderReadsStoredCellsAndMarksOnlyWrites) {
  store(3, 1, 1, 31);
  store(5, 1, 1, 51);
  store(8, 1, 1, 81);
  db.WaitQueuesEmpty();
  // Versions 3, 5 and 8 exist for (1, 1). A cache at stroke 6 must read version 5.
  CCellBufferCache cache(&db, kLayer, 6, 256, 0, 0);

  // The newest version at or below the cache's stroke.
  const std::uint8_t* stored = CR_ProvideTile(&cache, 1, 1, 1);
  EXPECT_EQ(std::memcmp(stored, docfix::cellPattern(51).data(), kCellBytes), 0);

  // A cell never stored gives a zeroed buffer, not null. Reading it (last argument 1) adds nothing
  // to the version map.
  const std::uint8_t* empty = CR_ProvideTile(&cache, 2, 2, 1);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(allZero(empty));
  CellVersionMap map;
  cache.GetCellStrokeMap(map);
  EXPECT_EQ(listOf(map), (std::vector<std::tuple<int, int, int>>{{1, 1, 5}}));

  // The same buffer requested with 0 enters the map at the cache's stroke, 6.
  EXPECT_EQ(CR_ProvideTile(&cache, 2, 2, 0), empty);
  cache.GetCellStrokeMap(map);
  EXPECT_EQ(listOf(map), (std::vector<std::tuple<int, int, int>>{{1, 1, 5}, {2, 2, 6}}));
}

TEST_F(CellCache, GetPixelFloorsNegativeCoordinates) {
  CellBytes cell = docfix::cellPattern(7);
  const std::uint32_t marker = 0x11223344u;
  // The marker goes into the cell's last pixel, (63, 63). Cell (−1, −1) covers pixels −64 to −1,
  // so pixel (−1, −1) must floor into it; truncating would give cell 0.
  std::memcpy(cell.data() + 4 * (63 + 64 * 63), &marker, 4);
  db.AddCellToQueue(cell.data(), -1, -1, 2, kLayer);
  db.WaitQueuesEmpty();
  CCellBufferCache cache(&db, kLayer, 2, 256, 0, 0);

  std::uint32_t pixel = 0;
  ASSERT_EQ(cache.GetPixel(-1, -1, 2, &pixel), 0);
  EXPECT_EQ(pixel, marker);
  EXPECT_TRUE(cache.IsCached(-1, -1));
  // Cell (0, 0) has no stored version, so GetPixel fails with −1 and leaves nothing cached.
  EXPECT_EQ(cache.GetPixel(0, 0, 2, &pixel), -1);  // no stored version
  EXPECT_FALSE(cache.IsCached(0, 0));
}

TEST_F(CellCache, MoveToStrokeNearbyIsIncrementalFarIsAWholeQuery) {
  storeHistory();
  struct Case {
    int to;
    bool wholeQuery;
  };
  // The targets 6, 18, 5 and 19 lie on both sides of 10. Whether a GROUP BY statement runs tells a
  // whole-layer query apart from an incremental update.
  for (const Case c : {Case{6, false}, Case{18, false}, Case{5, true}, Case{19, true}}) {
    CCellBufferCache cache(&db, kLayer, 10, 256, 0, 0);
    CellVersionMap atTen;
    cache.GetCellStrokeMap(atTen);
    std::map<std::pair<int, int>, const std::uint8_t*> addresses;
    for (const auto& [pos, stroke] : atTen)
      addresses[{pos.posX, pos.posY}] = CR_ProvideTile(&cache, pos.posX, pos.posY, 1);
    // SetStrokeID leaves the cache frozen, as the frozen checks here and in
    // StaleLoaderCopyIsNotCached show. MoveToStroke must unfreeze it.
    cache.SetStrokeID(10);

    int groupBy = 0;
    {
      // Scoped so the trace stops before the checks, which query the database again through
      // newestAt.
      GroupByCounter counter(db.GetHandle());
      cache.MoveToStroke(c.to);
      groupBy = counter.count();
    }
    EXPECT_EQ(groupBy > 0, c.wholeQuery) << "10 -> " << c.to;
    EXPECT_FALSE(cache.IsFrozen());
    CellVersionMap after;
    cache.GetCellStrokeMap(after);
    const CellVersionMap expected = newestAt(c.to);
    EXPECT_EQ(listOf(after), listOf(expected)) << "10 -> " << c.to;

    for (const auto& [xy, address] : addresses) {
      const STROKE_POSXY pos{xy.first, xy.second};
      // A cell keeps its buffer only if its newest version at the target equals its version at 10.
      // Any other cell must be dropped from the cache.
      const bool unchanged = expected.count(pos) && expected.at(pos) == atTen.at(pos);
      EXPECT_EQ(cache.IsCached(xy.first, xy.second), unchanged) << xy.first << "," << xy.second;
      if (unchanged) {
        EXPECT_EQ(CR_ProvideTile(&cache, xy.first, xy.second, 1), address);
      }
    }
  }
}

TEST_F(CellCache, MoveToTheSameStrokeOnlyUnfreezes) {
  storeHistory();
  CCellBufferCache cache(&db, kLayer, 10, 256, 0, 0);
  // Requested with 0, so the cell is marked written at stroke 10 before the move.
  const std::uint8_t* buffer = CR_ProvideTile(&cache, 0, 1, 0);
  cache.SetStrokeID(10);
  GroupByCounter counter(db.GetHandle());
  // Moving to the current stroke must run no query and keep the buffer; it only clears the frozen
  // state.
  cache.MoveToStroke(10);
  EXPECT_FALSE(cache.IsFrozen());
  EXPECT_EQ(counter.count(), 0);
  EXPECT_EQ(CR_ProvideTile(&cache, 0, 1, 1), buffer);
}

// Undo the stroke that made a cell, read the cell (zeros), redo: the cell shows the stroke.
TEST_F(CellCache, RedoneCellHoldsTheStrokeAfterAnEmptyRead) {
  store(4, 0, 0, 40);
  store(5, 7, 7, 57);
  db.WaitQueuesEmpty();
  CCellBufferCache cache(&db, kLayer, 5, 256, 0, 0);
  cache.MoveToStroke(4);
  // At stroke 4, cell (7, 7) has no version, so the read hands out zeros. That empty read must not
  // stick once the cache moves back to 5.
  EXPECT_TRUE(allZero(CR_ProvideTile(&cache, 7, 7, 1)));
  cache.MoveToStroke(5);
  EXPECT_EQ(std::memcmp(CR_ProvideTile(&cache, 7, 7, 1), docfix::cellPattern(57).data(), kCellBytes),
            0);
}

// A loader that copied the version map before an undo copies the undone version afterwards: it
// gets its bytes, but the picture keeps the version of the new map.
TEST_F(CellCache, StaleLoaderCopyIsNotCached) {
  store(3, 2, 2, 30);
  store(6, 2, 2, 60);
  db.WaitQueuesEmpty();
  CCellBufferCache cache(&db, kLayer, 6, 256, 0, 0);
  CellVersionMap loaderMap;
  // The loader's copy of the map, taken at stroke 6, holds version 6 for (2, 2).
  cache.GetCellStrokeMap(loaderMap);
  cache.MoveToStroke(3);

  CellBytes copy{};
  // Asking with the stale version 6 after the move still returns its bytes. The cell stays
  // uncached, so the provider then loads version 3.
  ASSERT_EQ(cache.GetCellBufferCopy(2, 2, loaderMap.at({2, 2}), copy.data()), 0);
  EXPECT_EQ(copy, docfix::cellPattern(60));
  EXPECT_FALSE(cache.IsCached(2, 2));
  EXPECT_EQ(std::memcmp(CR_ProvideTile(&cache, 2, 2, 1), docfix::cellPattern(30).data(), kCellBytes),
            0);

  // The current version is kept when the cache is not frozen, not while it is.
  cache.ClearCache(false, 0);
  // The cache is emptied and then frozen at stroke 7.
  cache.SetStrokeID(7);
  // Version 3 is current for (2, 2), yet a frozen cache copies it without caching it.
  ASSERT_EQ(cache.GetCellBufferCopy(2, 2, 3, copy.data()), 0);
  EXPECT_EQ(copy, docfix::cellPattern(30));
  EXPECT_FALSE(cache.IsCached(2, 2));
  // MoveToStroke unfreezes the cache, so the same copy now leaves the cell cached.
  cache.MoveToStroke(3);
  ASSERT_EQ(cache.GetCellBufferCopy(2, 2, 3, copy.data()), 0);
  EXPECT_TRUE(cache.IsCached(2, 2));
  // Cell (5, 5) has no version 3, so the copy fails with −1.
  EXPECT_EQ(cache.GetCellBufferCopy(5, 5, 3, copy.data()), -1);
}

TEST_F(CellCache, ClearWithReloadMovesToTheStroke) {
  storeHistory();
  CCellBufferCache cache(&db, kLayer, 24, 256, 0, 0);
  CR_ProvideTile(&cache, 0, 0, 1);
  // Without reload, the cache is emptied but keeps stroke 24, whatever stroke is passed.
  cache.ClearCache(false, 3);
  EXPECT_TRUE(cache.GetCachedCells().empty());
  EXPECT_EQ(cache.GetStrokeID(), 24);
  store(25, 40, 40, 1);
  db.WaitQueuesEmpty();
  // Stroke 25 was stored after the cache was made. A reload must rebuild the map to match the
  // database at 25 and take that stroke id.
  cache.ClearCache(true, 25);
  CellVersionMap map;
  cache.GetCellStrokeMap(map);
  EXPECT_EQ(listOf(map), listOf(newestAt(25)));
  EXPECT_EQ(cache.GetStrokeID(), 25);
}

}  // namespace
