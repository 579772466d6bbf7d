#pragma once
// The painting document file: one SQLite database of layer rows, cell versions and the event log.
// Cells and events are written behind by the database's own writer thread; layer rows at once.
// Every read or delete sees what was queued before it as if it were stored.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "DocumentLock.h"
#include "DocumentRecords.h"
#include "ImageFilterInfo.h"
#include "OwnedFolder.h"

struct sqlite3;
struct sqlite3_stmt;

// Cell position -> stroke id of the version that makes up the picture.
using CellVersionMap = std::map<STROKE_POSXY, std::int32_t, stroke_posxy_cmp>;
// Cell version -> a copy of its pixels (null when asked without pixels).
using CellPixelsMap = std::map<STROKE_POS, std::unique_ptr<CellBytes>, stroke_cmp>;

class CDatabase {
 public:
  // Named points where the test hook is called: each step of opening a file; in the writer, once
  // it has work and before it takes its pass, and after a pass is stored and before it is
  // committed; in a wait for the writer, once it has noted the tries it outlasts and before it
  // sleeps (without the queue's lock); and, in making a removed document again, before its copy
  // takes the document's name, and once it has, before the refused store runs again in it.
  static constexpr const char* kHookOpenVersion = "open.version";
  static constexpr const char* kHookOpenColumns = "open.columns";
  static constexpr const char* kHookOpenSchema = "open.schema";
  static constexpr const char* kHookOpenChecked = "open.checked";
  static constexpr const char* kHookOpenLayerRow = "open.layerrow";
  static constexpr const char* kHookOpenFlattening = "open.flattening";
  static constexpr const char* kHookOpenFlattened = "open.flattened";
  static constexpr const char* kHookOpenPurged = "open.purged";
  static constexpr const char* kHookWriterWoken = "writer.woken";
  static constexpr const char* kHookWriterPass = "writer.pass";
  static constexpr const char* kHookWaitBegun = "wait.begun";
  static constexpr const char* kHookRemakeRename = "remake.rename";
  static constexpr const char* kHookRemakeDone = "remake.done";
  using TestHook = std::function<void(std::string_view point)>;
  // Process-wide; an empty function removes it.
  static void SetTestHook(TestHook hook);

  // Process-wide SQLite set-up, run once before the first connection (also by tests that open
  // their own connections).
  static void ConfigureSqlite();

  // Opens (creating or upgrading) the file once; see IsOpen.
  explicit CDatabase(const std::string& path, int cacheSizePages = 8000);
  // Stores everything queued, stops the writer and closes the file.
  ~CDatabase();
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  bool IsOpen() const { return m_pDB.load() != nullptr; }
  // Open, but for reading only: SQLite opens so a file it may not write.
  bool IsReadOnly() const;
  // Why the file did not open, as one line ("not a painting document", "The document is
  // damaged: ...", "No space left on device", SQLite's message); empty when it opened.
  const std::string& GetOpenRefusal() const { return m_szRefusal; }
  const std::string& GetDBPath() const { return m_szFilePath; }
  // The connection, for statement tracing.
  sqlite3* GetHandle() const { return m_pDB; }

  // Schema: the file's version (0 new, 1 old, 2 current) or -1; whether a table has a column
  // (1 yes, 0 no, -1 failure or a table of another document).
  int GetVersion();
  int GetTableColumns(std::string_view table, std::string_view column);

  // ---- write-behind -------------------------------------------------------------------------
  // Cells, events and layer rows are queued and stored by the writer. An item it fails to store
  // (a full disk, a file size limit) stays queued and is tried again, after a pause or at the
  // next wait, until it is stored: nothing queued is dropped while the file is open, except the
  // items of an operation that is taken back.
  //
  // Queues a copy of the cell's 16384 bytes; a queued copy of the same version is overwritten
  // (its layer id stays). 0, or -1 when the file is not open.
  int AddCellToQueue(const std::uint8_t* pixels, int posX, int posY, int strokeID, int layerID);
  int AddEvent(const myeventinfo& event);
  // 1 once everything queued is stored; 0 when the writer could not store it (see
  // GetStoreFailure), after one more try: the wait never outlasts a failing writer. A try refused
  // because the document's folder was removed goes on in the document made again, and its result
  // there ends the wait.
  int WaitQueuesEmpty();
  // Once everything queued is stored: a document gone from its path because its folder was
  // removed is made again there, for what reads it by its path (a save's copy). False when it
  // cannot be (GetStoreFailure says why). Outside an operation only: the remake rolls one back.
  bool MakeAgainIfRemoved();
  bool IsQueueEmpty();
  // Why the writer last failed to store what is queued (the system's reason, "No space left on
  // device"), or why the last operation was taken back; empty while nothing failed since.
  std::string GetStoreFailure() const;

  // ---- operations -----------------------------------------------------------------------------
  // Everything queued between BeginOperation and EndOperation is one transaction: stored whole,
  // or, when any of it fails, not at all. Reads in between see it as queued items are seen.
  // One thread opens and ends operations; they do not nest.
  //
  // 0, or -1 when earlier items are not stored (the writer tries them once more first): then no
  // operation is open and nothing changed.
  int BeginOperation();
  // 0 when the operation is stored; -1 when it failed: nothing of it is in the file and its
  // items still queued are dropped.
  int EndOperation();
  // Takes the open operation back as a failed one would be; its reason is kept.
  void CancelOperation();
  bool InOperation() const;

  // ---- cells --------------------------------------------------------------------------------
  // The newest version at or below strokeID of a cell of a layer, queued or stored: 0 and its
  // pixels (when dest is given) and stroke id, or -1.
  int GetCellInfo(std::uint8_t* dest, int posX, int posY, int strokeID, int layerID,
                  int* foundStrokeID = nullptr);
  // Exactly that version: 0 and its pixels (when dest is given), or -1.
  int GetCellInfoDirect(std::uint8_t* dest, int posX, int posY, int strokeID);
  // Enters position -> newest stroke id at or below strokeID (layerID < 0: all layers).
  int GetNewestCells(int strokeID, CellVersionMap& map, int layerID);
  // Derives the picture map of a layer at `to` from the one at `from`.
  int GetChangedCells(int from, const CellVersionMap& atFrom, int to, CellVersionMap& out,
                      int layerID);
  int GetStrokeInfo(int strokeID, bool withPixels, CellPixelsMap& map);
  // The newest version of each position in a rectangle of cells, over all layers: a statement
  // to step with GetNextCellsInfo and close with FinishCellsQuery; null on failure.
  sqlite3_stmt* QueryCellsInRect(int strokeID, int x, int y, int width, int height);
  // Appends up to count cells under vectorMutex; -1 when stopRequested is set.
  int GetNextCellsInfo(sqlite3_stmt* stmt, std::vector<CELL_ITEM>& cells, int count,
                       std::mutex& vectorMutex, const std::atomic<int>& stopRequested);
  int FinishCellsQuery(sqlite3_stmt* stmt);
  int GetCellBounds(int& minX, int& minY, int& maxX, int& maxY, int layerID, int strokeID);
  int GetStrokeBounds(int strokeID, int& minX, int& minY, int& maxX, int& maxY);
  int GetMaxStrokeID(int layerID = -1);
  int GetMinStrokeID(int layerID = -1);
  int GetLayerOfStroke(int strokeID);
  int GetPrevStrokeOfLayer(int strokeID, int layerID);
  int GetNextStrokeOfLayer(int strokeID, int layerID);

  int DeleteStrokesAbove(int strokeID);
  // Keeps, per cell position and layer, only the newest version at or below strokeID and the
  // versions above it.
  int DeleteBelowStrokes(int strokeID, int layerID);
  // Copies a layer's current picture to another layer under a new stroke id.
  int CopyLayer(int sourceLayerID, int targetLayerID);
  // Writes RGBA rows (top row first) placed at canvas pixel (x, y) as new cell versions.
  int PasteImageDataToLayer(int x, int y, int layerID, const std::uint8_t* rgba, int width,
                            int height, int strokeID);

  // ---- event log ----------------------------------------------------------------------------
  int GetLastEventInfo(myeventinfo& event, int eventIndex, bool skipPoints);
  int GetNextEventInfo(myeventinfo& event, int eventIndex, bool skipPoints);
  // At most limit events above eventIndex, oldest first, in place of the vector's content.
  // 0, or -1 on failure.
  int GetEventsAfter(int eventIndex, int limit, std::vector<myeventinfo>& events);
  // para1 -1 and strokeID -1 mean any. 0 found, -1 none, -2 failure.
  int GetMaxEventFromClass(myeventinfo& event, int eventClass, float para1, int strokeID);
  int GetAllSetBackgroundEvents(std::vector<myeventinfo>& events);
  int GetMaxEventIndex();
  int GetMaxEventOfStroke(int strokeID);
  int GetStrokeOfEvent(int eventIndex);
  int GetEventClass(int eventIndex);
  int GetMaxStrokeOfClasses(int eventIndex);
  // The lowest stroke id of the events above eventIndex that begin a stroke, copy or convert a
  // layer (10, 31, 41): INT32_MAX when there is none, -1 (after the error line) on failure.
  int GetMinStrokeOfRedoTail(int eventIndex);
  int DeleteEventsAbove(int eventIndex);
  int DeleteEventsAboveExcept(int eventIndex);
  int RenumberStrokesAbove(int strokeID);
  int TruncateAfterEvent(int eventIndex);
  int PurgeOldEvents(int strokeID);

  // ---- layer rows ---------------------------------------------------------------------------
  int WriteLayerInfo(const sk_layer_info& layer);
  int SetLayerDeleted(int flag, int layerID);
  int DeleteAllLayers();
  int DeleteLayerRow(int layerID);
  // layerID < 0: all undeleted rows, ascending id. -1 when no row was read.
  int ReadLayerInfo(int layerID, std::vector<sk_layer_info>& layers);
  // The stored row of a layer, deleted or not: 0, or -1 when there is none.
  int ReadStoredLayerRow(int layerID, sk_layer_info& row);
  int GetMaxLayerIDBelow();

  // ---- text layers --------------------------------------------------------------------------
  int TEXT_GetText(std::string& text, int layerID, int strokeID);
  int TEXT_GetFontInfo(std::string& fontFile, int& size, unsigned& charMap, int layerID,
                       int strokeID);
  int TEXT_GetFormat(TEXT_DRAWING_FORMAT& format, int layerID, int strokeID);

  // ---- text forms of records ----------------------------------------------------------------
  static std::string EncodeTextFormat(const TEXT_DRAWING_FORMAT& format);
  static int DecodeTextFormat(std::string_view text, TEXT_DRAWING_FORMAT& format);
  // A layer's filter chain: "FiltersCount=n ", then per algorithm "nAlgorithm=.. Name=.. Type=..
  // ParamsCount=.. " and per parameter "ParaType=t name=value ".
  static std::string SerialStringVariable(const std::vector<_structAlgorithmItem>& chain);
  // Appends the decoded algorithms: 0; -1 at the first one that does not match the filter table
  // or holds an over-long name or value (those before it stay appended).
  static int DecodeStringToAlgorithms(std::string_view text, std::vector<_structAlgorithmItem>& out);

 private:
  struct PassCell {
    STROKE_POS key;
    CELL_INFO info;
  };

  int OpenDB(const std::string& path, int cacheSizePages);
  // The settings every connection on a document gets; false (SQLite's message in db) when one
  // cannot be applied.
  static bool ConfigureConnection(sqlite3* db, int cacheSizePages);
  void CloseDB();
  bool UpgradeSchema();
  // An existing database without any of the document's tables: another program's file.
  bool HoldsNoDocumentTables();
  // What is out of range among the stored numbers, or empty (DatabaseChecks.cpp).
  std::string CheckStoredNumbers();
  std::string CheckPictureLayerSizes();
  bool AddMissingColumns(int version);
  bool FlattenCells(int maxStrokeID, int layerID, bool inUpgrade);
  bool StoreLayerRow(const sk_layer_info& layer);
  std::optional<std::vector<std::string>> ReadColumns(std::string_view table);

  struct QueuedRow {
    sk_layer_info row;
    std::uint64_t version = 0;  // changed by every queueing, so a row overwritten in flight stays
  };
  struct Pass {
    std::vector<PassCell> cells;
    std::vector<myeventinfo> events;
    std::vector<QueuedRow> rows;
    bool empty() const { return cells.empty() && events.empty() && rows.empty(); }
  };
  enum class Wait { All, Cells, Events };

  // What the writer does next: end, finish the sealed operation, store a pass, nothing until
  // more work comes, or nothing until its pause after a failure ends.
  enum class Step { Exit, Finish, Store, Idle, Pause };

  void WriterThreadProc();
  Step NextStepLocked() const;
  // Waits, under m_mutexQueue only, until the writer has something to do; false to end.
  bool WaitForWork();
  // Under m_mutexWrite: finishes the sealed operation, or takes and stores a pass (true).
  bool RunNextStep();
  void TakePassLocked(Pass& pass);
  void RemoveStoredLocked(Pass& pass);
  // Runs the pass's statements; SQLite's code of the first that failed, or SQLITE_OK, with its
  // reason in why.
  int StorePass(const Pass& pass, std::string& why);
  // The end of a sealed operation: commit or roll back, then wake its owner. Under m_mutexWrite.
  void FinishOperation();
  void NoteFailureLocked(const std::string& why);
  bool InsertEvent(const myeventinfo& event);
  bool InsertRow(const sk_layer_info& layer);
  // 1 when what is asked for is stored; 0 when the writer failed to store it (after one more
  // try), or, inside an operation, when the operation failed.
  int WaitStored(Wait what);
  int WaitEventsStored() { return WaitStored(Wait::Events); }
  int WaitCellsStored() { return WaitStored(Wait::Cells); }
  bool StoredLocked(Wait what) const;
  // The reason of a failed statement: the system's error where there is one. Read under the
  // connection's mutex, held since the statement ran.
  std::string FailureReason(int code) const;
  static std::string SystemReason(sqlite3* db, int code, const std::string& path);
  // Why an open failed on db: the system's reason for a file that could not be made or written
  // ("No space left on device"), SQLite's message for anything else.
  static std::string OpenRefusal(sqlite3* db, const std::string& path);
  // Inside an operation a direct write that fails fails the operation.
  void NoteDirectWriteFailure(const std::string& why);
  // Writes into the open operation's transaction (inOperation) or into one of its own: SQLITE_OK,
  // or the code of its failure with the reason in why.
  using Store = std::function<int(std::string& why)>;
  // Runs store under m_mutexWrite. One refused because the document's folder was removed makes the
  // folder and the document again, and runs once more in it, where its transaction held nothing
  // yet: alone, or as an operation's first write, whose transaction begins again there. Every
  // write to the file goes through here, so the first after a removal is not refused for it.
  int StoreRetryingAfterRemake(bool inOperation, const Store& store, std::string& why);
  // After a store failed for why, under m_mutexWrite: when the document is gone from its path
  // because its folder was removed, rolls back the open transaction and makes the folder and the
  // document again from the open connection (DatabaseRemake.cpp). why becomes the outcome: the
  // reason followed by DOC_FOLDER_MADE_AGAIN (true), or the reason the document could not be made
  // again.
  bool RemakeIfFolderRemoved(std::string& why);
  // The document made again at its path: "" once the connection on it took m_pDB's place, else why not.
  std::string RemakeDocument();
  // The queued row of a layer, if any (under m_mutexQueue).
  const sk_layer_info* QueuedRowLocked(int layerID) const;
  void QueueRow(const sk_layer_info& row);
  // Takes a layer's queued row (layerID < 0: every row) off the queue before its row is deleted.
  void DropQueuedRows(int layerID);
  bool FindQueuedCell(std::uint8_t* dest, int posX, int posY, int strokeID, int layerID,
                      int* foundStrokeID);
  int ReadEvent(const char* sql, std::initializer_list<int> values, myeventinfo& event);
  // Appends every row the query gives: 0, or -1 on failure.
  int ReadEvents(const char* sql, std::initializer_list<int> values,
                 std::vector<myeventinfo>& events);
  // The first column of the first row; whenNone when there is no row or it is NULL; -1 when
  // the statement fails.
  int QueryInt(const char* sql, std::initializer_list<int> values, int whenNone);
  // A direct write: 0, or -1 when the statement fails (or an open operation already failed). One
  // refused because the folder was removed is written once more in the document made again.
  int RunWrite(const char* sql, std::initializer_list<int> values);

  // Lock order, on every thread (the caller's, the writer, layer loaders, the plug-in's worker):
  // m_mutexWrite, then m_mutexQueue, then the connection's own mutex (taken by every sqlite3 call,
  // held across a statement and the reading of its failure by ConnectionLock). A thread holding
  // one takes none before it; rollBackOpenTransaction, under m_mutexQueue, takes the last. Readers
  // take m_mutexQueue and the connection's mutex one after the other, never m_mutexWrite. Nothing
  // waits on m_cvStored (a wait for the writer) while holding m_mutexWrite: the writer needs it.
  //
  // The connection is replaced only under m_mutexWrite, by RemakeDocument; whoever holds that
  // lock sees one connection throughout. A reader loads it once per statement, and a statement
  // stays on the connection it was prepared on: the replaced ones stay open, in m_retiredDBs
  // (under m_mutexWrite), until the file is closed. A document made again is reached through its
  // folder as checked then: the folders stay held, in m_heldFolders, as long as the connections.
  std::atomic<sqlite3*> m_pDB{nullptr};
  std::vector<sqlite3*> m_retiredDBs;
  std::vector<OwnedFolder> m_heldFolders;
  // This program's claim on the file at the path, and on each file a remake replaced (under
  // m_mutexWrite); dropped once every connection is closed.
  std::vector<DocumentLock> m_documentLocks;
  int m_nCachePages = 0;
  std::thread m_hWriterThread;
  // Serialises explicit transactions and direct writes on the shared connection, so the
  // writer's transactions never take in another thread's statements. The writer takes, stores
  // and removes each pass under it.
  std::mutex m_mutexWrite;
  mutable std::mutex m_mutexQueue;
  std::condition_variable m_cvWork;    // the writer waits for items or the exit request
  std::condition_variable m_cvStored;  // waiters for the queues to drain, tries and operations
  std::atomic<bool> m_bExit{false};
  std::map<STROKE_POS, CELL_INFO, stroke_cmp> m_mapCellQueue;
  std::list<myeventinfo> m_listEventQueue;
  std::map<int, QueuedRow> m_mapRowQueue;
  std::uint64_t m_nRowVersions = 0;
  // The writer's failures, under m_mutexQueue: failing while queued items could not be stored;
  // every failed try counts, so that a wait can tell a try made after it began.
  bool m_bFailing = false;
  bool m_bRetryNow = false;
  std::uint64_t m_nFailedTries = 0;
  std::string m_szStoreFailure;
  // The open operation, under m_mutexQueue.
  bool m_bOpOpen = false;
  bool m_bOpSealed = false;
  bool m_bOpFailed = false;
  bool m_bOpDone = false;
  std::vector<std::shared_ptr<CellBytes>> m_freeCells;  // spare buffers, under m_mutexQueue
  std::string m_szFilePath;
  std::string m_szRefusal;
};
