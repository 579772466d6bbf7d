// The main view's playback: the bar's appearance, and the playback view from "notificationPlay"
// until the played state is taken into the document ("notificationPlayEdit") or left
// ("notificationPlayExit"). Each does nothing while its member is null.

#include "Bridges.h"
#include "Director.h"
#include "DocumentGlScope.h"
#include "DrawView.h"
#include "MainView.h"
#include "PlayBar.h"
#include "PlayView.h"
#include "ToolPanel.h"

namespace {

constexpr int kPlayBarTag = 205;

}  // namespace

void MainView::setPlayBar(PlayBar* bar) {
  if (bar) bar->retain();
  if (m_pPlayBar) m_pPlayBar->release();
  m_pPlayBar = bar;
}

void MainView::releasePlaybackMembers() {
  if (m_pPlayView) {
    DocumentGlScope scope;
    m_pPlayView->release();
    m_pPlayView = nullptr;
  }
  setPlayBar(nullptr);
}

// Shown whatever the property-bar flag says: playback has no bar strip of its own.
void MainView::onBarPlayAppear(scene::Ref*) {
  if (!m_pPlayBar) return;
  hidePropertyBars();
  addChild(m_pPlayBar, 1, kPlayBarTag);
  m_pPlayBar->resetSpeed();
}

// The copy the view plays must hold every stroke: the working document's writer is flushed first.
void MainView::onPlay(scene::Ref*) {
  if (m_pPlayView || !m_pDrawView) return;
  DocumentGlScope scope;
  const tools::IntRect bounds = m_pDrawView->getCanvasBoundRect();
  m_pDrawView->flushDocument();
  PlayView* view =
      PlayView::create(m_pDrawView->getWorkingDocumentPath(), bounds.x, bounds.y, bounds.width, bounds.height);
  if (!view) return;
  view->retain();
  m_pPlayView = view;
  view->setPosition(0, 0);
  view->setContentSize(scene::Director::shared().visibleSize());
  addChild(view, 1);
}

void MainView::removePlayView() {
  if (!m_pPlayView) return;
  DocumentGlScope scope;
  removeChild(m_pPlayView, true);
  m_pPlayView->release();
  m_pPlayView = nullptr;
  if (m_pToolPanel) m_pToolPanel->selectBrushTool();
}

// The scratch document is opened only once its canvas is gone: the canvas's writer may still
// hold queued cells until it is drained and joined.
void MainView::onPlayEdit(scene::Ref*) {
  if (!m_pPlayView) return;
  DocumentGlScope scope;
  std::string path;
  int x = 0, y = 0, width = 0, height = 0;
  char brushEntry[DOC_STRING_MAX] = {};
  float brushValues[5] = {};
  const bool taken = m_pPlayView->takePlaybackIntoDocument(&path, &x, &y, &width, &height, brushEntry, brushValues);
  m_pPlayView->stopPlayback();
  if (taken && m_pDrawView) m_pDrawView->openDocumentWithViewRect(path.c_str(), x, y, width, height);
  removePlayView();
  postSetWindowTitle("Untitled");
}

void MainView::onPlayExit(scene::Ref*) { removePlayView(); }
