#pragma once
// Records shared by the document file, its database and the layers that read and write it.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "docapi.h"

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

// An event with Para1 onwards from the list (at most nine) and the rest 0.
inline myeventinfo MakeEvent(int index, int eventClass, int strokeID,
                             std::initializer_list<float> paras, std::string fileName = {},
                             std::string fileNameFrom = {}) {
  myeventinfo event;
  event.EventIndex = index;
  event.EventClass = eventClass;
  event.StrokeID = strokeID;
  int i = 0;
  for (float value : paras) event.*kEventParas[i++] = value;
  event.FileName = std::move(fileName);
  event.FileNameFrom = std::move(fileNameFrom);
  return event;
}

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

// TEXT_DRAWING_FORMAT is defined in docapi.h; records compare field by field.
inline bool operator==(const TEXT_DRAWING_FORMAT& a, const TEXT_DRAWING_FORMAT& b) {
  return a.FontColor == b.FontColor && a.EdgeColor == b.EdgeColor && a.TxtMode == b.TxtMode &&
         a.Spacing == b.Spacing && a.BPx0 == b.BPx0 && a.BPy0 == b.BPy0 && a.BPx1 == b.BPx1 &&
         a.BPy1 == b.BPy1 && a.BPx2 == b.BPx2 && a.BPy2 == b.BPy2 && a.BPx3 == b.BPx3 &&
         a.BPy3 == b.BPy3 && a.bEdge == b.bEdge && a.bEFilled == b.bEFilled &&
         a.EScale == b.EScale && a.EWidth == b.EWidth && a.Align == b.Align &&
         a.LineW == b.LineW && a.LineS == b.LineS && a.TextStyleIndex == b.TextStyleIndex;
}
