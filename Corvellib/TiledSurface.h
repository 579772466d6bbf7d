#pragma once
// The drawing surface of a canvas: 64×64 tiles that the host supplies through CR_ProvideTile,
// and the maps of the tiles written since the host last cleared them.

#include "DirtyMap.h"
#include "Surface.h"

namespace corvel {

class TiledSurface : public Surface {
 public:
  bool draw_dab(float x, float y, float radius, float r, float g, float b, float opaque,
                float hardness, float eraser_target_alpha, float ratio, float angle) override;
  void get_color(float x, float y, float radius, float* r, float* g, float* b, float* a) override;

  // A write request enters the tile into both dirty maps.
  unsigned char* get_tile_memory(int tx, int ty, bool read_only);

  void begin_atomic() { ++m_atomic; }
  bool end_atomic();  // false, changing nothing, at depth 0
  int atomic() const { return m_atomic; }

  void set_provider(void* provider) { m_provider = provider; }
  void* provider() const { return m_provider; }

  int GetDirtyCount() const { return m_dirty.count(); }
  unsigned char* GetDirtyInfo(int i, int* tx, int* ty) { return m_dirty.at(i, tx, ty); }
  void ClearDirty() { m_dirty.clear(); }

  int GetStrokeDirtyCount() const { return m_strokeDirty.count(); }
  unsigned char* GetStrokeDirtyInfo(int i, int* tx, int* ty) { return m_strokeDirty.at(i, tx, ty); }
  void ClearStrokeDirty() { m_strokeDirty.clear(); }

 private:
  int m_atomic = 0;
  void* m_provider = nullptr;
  DirtyMap m_dirty;
  DirtyMap m_strokeDirty;
};

}  // namespace corvel
