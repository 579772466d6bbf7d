// The canvas's background and transient sign: changes of the paper, logged with the old and new
// value, and the mark a transform tool shows.
#include "PaintCanvas.h"
#include "SKContextInfo.h"

int CPaintCanvas::SetBackground(const std::string& name, bool fromResource, bool tiled,
                                int record) {
  const CSKCurrentCanvasScope current(this);  // the picture's texture is this canvas's
  CMovingBackgroundTexture& background = *m_pMovingBackgroundTexture;
  const std::string oldName = background.GetImageName();
  const bool oldFromResource = background.IsFromResource();
  const bool oldTiled = background.IsTiled();
  // A picture the background refuses is not logged: the log must say what is shown.
  if (background.SetBackground(name, fromResource, tiled) != 0) return -1;
  if (record) {
    LogEvent(kEventSetBackground, {0.0f, float(fromResource), float(tiled), 0.0f,
                                   float(oldFromResource), float(oldTiled)},
             name, oldName);
  }
  return 0;
}

bool CPaintCanvas::IsBackgroundLoading() const { return m_pMovingBackgroundTexture->IsLoading(); }

void CPaintCanvas::TakeBackgroundPicture(bool wait) {
  CMovingBackgroundTexture& background = *m_pMovingBackgroundTexture;
  if (!background.IsLoading()) return;
  const CSKCurrentCanvasScope current(this);  // the picture's texture is this canvas's
  if (wait) {
    background.WaitForPicture();
  } else {
    background.TakePicture();
  }
}

std::string CPaintCanvas::GetBackground() const {
  const std::string& name = m_pMovingBackgroundTexture->GetImageName();
  return name.empty() ? "null" : name;
}

int CPaintCanvas::SetBackgroundRatio(float ratio, int record) {
  CMovingBackgroundTexture& background = *m_pMovingBackgroundTexture;
  if (background.SetRatio(ratio) != 0) return -1;
  if (record && m_bRecord) {
    LogEvent(kEventSetBackgroundRatio, {0.0f, ratio, background.GetCommittedRatio()});
    background.SetCommittedRatio(ratio);
  }
  return 0;
}

float CPaintCanvas::GetBackgroundRatio() const { return m_pMovingBackgroundTexture->GetRatio(); }

void CPaintCanvas::SetTempSign(bool show, const skpoint corners[4], skpoint centre, int handleID) {
  m_TempSign.SetTempSign(show, corners, centre, handleID);
}
