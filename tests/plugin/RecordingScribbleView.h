#pragma once
// A scribble view for the main view's tests: it records the calls the main view makes and keeps
// the plain state they set. startImport either answers at once with a given result (a loaded
// photo at scale 1 for 0) or, with realImport, imports through the real view; the path is recorded
// once the import answered.

#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "ScribbleView.h"

namespace test {

class RecordingScribbleView : public ScribbleView {
 public:
  explicit RecordingScribbleView(QWidget* parent = nullptr) : ScribbleView(parent) {}

  // The calls, in order, as "name arg".
  QStringList calls;
  QStringList importedPaths;  // as shown: names that are not UTF-8 hold U+FFFD
  QByteArrayList importedPathBytes;
  int importResult = 0;
  bool realImport = false;
  float scale = 0;
  QString imagePath;
  int blurMode = 0, paintStatus = 0, blurLevel = 0, blurType = 1;
  std::uint32_t colour = 0;
  QString brush;

  bool startImport(const QByteArray& path, std::function<void(int result)> finished) override;
  QString getImageFilePath() const override;
  float getCanvasScale() const override;
  void changeCanvasScale(float s) override;
  void onNormalView() override;
  void onFitToView() override;
  void setBlurMode(int mode) override;
  int getBlurMode() const override { return blurMode; }
  void setPaintStatus(int status) override;
  int getPaintStatus() const override { return paintStatus; }
  void setPaintBlurLevel(int level) override;
  int getBlurLevel() const override { return blurLevel; }
  int getBlurType() const override { return blurType; }
  void setBlurType(int type) override;
  void changeBrush(const char* name) override;
  void changeColor(std::uint32_t c) override;
  void undo() override;
  void redo() override;

  int count(const QString& call) const;
};

// Makes every later main view's scribble view a RecordingScribbleView; the last one made.
void useRecordingScribbleViews();
RecordingScribbleView* lastRecordingScribbleView();
// Writes a w x h PNG of one colour; its absolute path.
QString writePng(const QString& path, int width, int height, unsigned rgb = 0xFFFFFF);

}  // namespace test
