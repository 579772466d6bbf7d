#include "PlaybackEventReader.h"

#include "Database.h"

const myeventinfo* CPlaybackEventReader::NextAfter(int index) {
  if (m_nBlockAfter >= 0 && index >= m_nBlockAfter) {
    // Going back within the block (a reset or a seek backwards) scans it again from its start.
    if (m_next > 0 && m_block[m_next - 1].EventIndex > index) m_next = 0;
    while (m_next < m_block.size() && m_block[m_next].EventIndex <= index) ++m_next;
    if (m_next < m_block.size()) return &m_block[m_next];
    // A short block reached the end of the log.
    if (m_block.size() < kBlock) return nullptr;
  }
  m_nBlockAfter = index;
  m_next = 0;
  if (m_database.GetEventsAfter(index, kBlock, m_block) != 0) {
    m_nBlockAfter = -1;
    return nullptr;
  }
  return m_block.empty() ? nullptr : &m_block[0];
}
