// The document file: opened (and upgraded) as the program opens it, then every reader of stored
// rows the canvas uses when it builds its layers and plays back.

#include <cstdint>
#include <vector>

#include "Database.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzinput::TempFile file(data, size, ".skdb");
  CDatabase db(file.path(), 64);
  if (!db.IsOpen()) return 0;
  std::vector<sk_layer_info> layers;
  db.ReadLayerInfo(-1, layers);
  const int maxStroke = db.GetMaxStrokeID(-1);
  for (const sk_layer_info& layer : layers) {
    CellVersionMap cells;
    db.GetNewestCells(maxStroke, cells, layer.layerID);
    int minX, minY, maxX, maxY;
    db.GetCellBounds(minX, minY, maxX, maxY, layer.layerID, maxStroke);
    std::string text, font;
    int fontSize;
    unsigned charMap;
    TEXT_DRAWING_FORMAT format;
    db.TEXT_GetText(text, layer.layerID, maxStroke);
    db.TEXT_GetFontInfo(font, fontSize, charMap, layer.layerID, maxStroke);
    db.TEXT_GetFormat(format, layer.layerID, maxStroke);
  }
  std::vector<myeventinfo> events;
  db.GetEventsAfter(0, 64, events);
  db.GetAllSetBackgroundEvents(events);
  db.GetMaxEventIndex();
  return 0;
}
