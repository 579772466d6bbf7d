#pragma once
// Records shared by the document file, its database and the layers that read and write it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// A cell is 64 rows of 64 RGBA pixels (premultiplied), rows packed, row 0 on top.
inline constexpr int kCellSide = 64;
inline constexpr int kCellBytes = kCellSide * kCellSide * 4;
using CellBytes = std::array<std::uint8_t, kCellBytes>;

// The id of the selection layer; every other layer id lies below it.
inline constexpr int kSelectionLayerID = 99999;

// One row of the Layer table.
struct sk_layer_info {
  std::int32_t layerID = 0;
  std::int32_t layerType = 0;  // 0 paint, 1 text, 2 image, 3 selection
  double dOrder = 0.0;         // stacking key, bottom first
  std::int32_t bVisible = 0;
  std::int32_t nOffsetX = 0;
  std::int32_t nOffsetY = 0;
  std::int32_t nAlpha = 0;
  std::int32_t nMethod = 0;
  std::int32_t bActive = 0;
  std::int32_t bDelete = 0;
  std::int32_t nLeft = 0;
  std::int32_t nTop = 0;
  std::int32_t nWidth = 0;
  std::int32_t nHeight = 0;

  bool operator==(const sk_layer_info&) const = default;
};

// One row of the event log. The numbers live as float32 in memory (the file keeps doubles).
struct myeventinfo {
  std::int32_t EventIndex = 0;
  float Time = 0.0f;
  std::int32_t EventClass = 0;
  std::int32_t StrokeID = 0;
  float Para1 = 0.0f;
  float Para2 = 0.0f;
  float Para3 = 0.0f;
  float Para4 = 0.0f;
  float Para5 = 0.0f;
  float Para6 = 0.0f;
  float Para7 = 0.0f;
  float Para8 = 0.0f;
  float Para9 = 0.0f;
  std::string FileName;      // the new value of a text-valued change
  std::string FileNameFrom;  // the old value

  bool operator==(const myeventinfo&) const = default;
};

// Para1 ... Para9 in order, for code that walks them.
inline constexpr float myeventinfo::*kEventParas[9] = {
    &myeventinfo::Para1, &myeventinfo::Para2, &myeventinfo::Para3,
    &myeventinfo::Para4, &myeventinfo::Para5, &myeventinfo::Para6,
    &myeventinfo::Para7, &myeventinfo::Para8, &myeventinfo::Para9};

// One stored version of a cell: the stroke that wrote it and the cell position.
struct STROKE_POS {
  std::int32_t StrokeID = 0;
  std::int32_t posX = 0;
  std::int32_t posY = 0;
};

// Stroke, then row, then column, each ascending.
struct stroke_cmp {
  bool operator()(const STROKE_POS& a, const STROKE_POS& b) const {
    if (a.StrokeID != b.StrokeID) return a.StrokeID < b.StrokeID;
    if (a.posY != b.posY) return a.posY < b.posY;
    return a.posX < b.posX;
  }
};

// A cell position.
struct STROKE_POSXY {
  std::int32_t posX = 0;
  std::int32_t posY = 0;
};

// Row by row from the smallest y, then by column.
struct stroke_posxy_cmp {
  bool operator()(const STROKE_POSXY& a, const STROKE_POSXY& b) const {
    if (a.posY != b.posY) return a.posY < b.posY;
    return a.posX < b.posX;
  }
};

// A cell waiting in the database's write queue. The buffer is shared with the writer while it
// stores it, so a newer copy of the same cell gets a buffer of its own.
struct CELL_INFO {
  std::int32_t layerID = 0;
  std::shared_ptr<CellBytes> pData;
};

// A cell handed from a layer's loader thread to the drawing thread.
inline constexpr std::int32_t kCellItemStart = -1;
inline constexpr std::int32_t kCellItemEnd = -2;
inline constexpr std::int32_t kCellItemMarkerPos = 999999;
struct CELL_ITEM {
  std::int32_t flag = 0;  // 0 or a stroke id for a cell; kCellItemStart / kCellItemEnd markers
  std::int32_t posX = 0;
  std::int32_t posY = 0;
  CellBytes data{};
};

// The drawing format of a text layer: twenty four-byte fields, crossing the facade by value.
struct TEXT_DRAWING_FORMAT {
  std::uint32_t FontColor = 0;  // packed RGBA, red in the low byte
  std::uint32_t EdgeColor = 0;
  std::int32_t TxtMode = 0;
  float Spacing = 0.0f;
  float BPx0 = 0.0f;
  float BPy0 = 0.0f;
  float BPx1 = 0.0f;
  float BPy1 = 0.0f;
  float BPx2 = 0.0f;
  float BPy2 = 0.0f;
  float BPx3 = 0.0f;
  float BPy3 = 0.0f;
  std::int32_t bEdge = 0;
  std::int32_t bEFilled = 0;
  float EScale = 0.0f;
  float EWidth = 0.0f;
  std::int32_t Align = 0;
  std::int32_t LineW = 0;
  float LineS = 0.0f;
  std::int32_t TextStyleIndex = 0;

  bool operator==(const TEXT_DRAWING_FORMAT&) const = default;
};
static_assert(sizeof(TEXT_DRAWING_FORMAT) == 80, "the format record is twenty four-byte fields");
