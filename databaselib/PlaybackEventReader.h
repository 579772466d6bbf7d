#pragma once
// The event log of a document that nothing writes while it is read, read ahead a block of events
// at a time: a replay reads every event in order, and one query a block costs about what one
// query an event would.

#include <vector>

#include "DocumentRecords.h"

class CDatabase;

class CPlaybackEventReader {
 public:
  explicit CPlaybackEventReader(CDatabase& database) : m_database(database) {}

  // The first event above the index, valid until the next call; null when there is none.
  const myeventinfo* NextAfter(int index);

 private:
  static constexpr int kBlock = 256;

  CDatabase& m_database;
  std::vector<myeventinfo> m_block;
  std::size_t m_next = 0;
  // The block holds the events above this index, as many as there are up to kBlock.
  int m_nBlockAfter = -1;
};
