#include "PlaybackRun.h"

#include <cstdio>
#include <filesystem>

#include "Director.h"
#include "Integer.h"
#include "NotificationCenter.h"
#include "ToolHost.h"

namespace tools {

namespace {

constexpr SK_PLUGIN_ID kPlaybackPlugin = 2;

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

PlaybackRun::~PlaybackRun() {
  stop(false);
  removeScratch();
}

std::string PlaybackRun::freshWorkingPath() {
  ToolHost& host = ToolHost::current();
  const std::string folder = host.getTemporaryDirectory();
  if (folder.empty()) return {};
  // Two files asked for within one microsecond would share a name: the later one moves on.
  double t = host.getTimeIntervalSince1970();
  for (;;) {
    char name[64];
    std::snprintf(name, sizeof name, "%f.skdb", t);
    std::string path = folder + "/" + name;
    if (!exists(path)) return path;
    t += 1e-6;
  }
}

bool PlaybackRun::start(const std::string& source, DOC_CALLBACK callback) {
  stop(false);
  // Named while the old scratch still exists, so the new one never takes its name.
  std::string scratch = freshWorkingPath();
  removeScratch();
  m_strScratch = std::move(scratch);
  m_nCurrent = 0;
  m_nCount = 0;
  m_bPaused = false;
  m_fProgress = 0;
  if (m_strScratch.empty()) return false;
  m_handle = m_calls.playCreateWithRect(m_strScratch.c_str(), source.c_str(), callback, kViewOrigin, kViewOrigin,
                                        kViewSide, kViewSide);
  if (!m_handle) return false;
  m_nCount = m_calls.playGetEventCount(m_handle);
  if (m_nCount <= 0) {
    // Nothing to play: at the end from the start, said once.
    m_fProgress = 1;
    scene::NotificationCenter::shared().post("notificationPlayProgressValue", scene::Integer::create(100));
  }
  return true;
}

void PlaybackRun::stop(bool stopPlugin) {
  if (m_handle) {
    if (stopPlugin) {
      m_calls.pluginStop(m_handle, kPlaybackPlugin);
      m_calls.pluginUnregister(m_handle, kPlaybackPlugin);
    }
    m_calls.playDestroy(m_handle);
    m_handle = nullptr;
  }
}

// Only once the canvas is gone: its writer holds the file until then.
void PlaybackRun::removeScratch() {
  if (m_strScratch.empty()) return;
  std::error_code ec;
  std::filesystem::remove(m_strScratch, ec);
  m_strScratch.clear();
}

void PlaybackRun::tick() {
  if (!m_handle || m_bPaused || isFinished()) return;
  step(1);
  postProgress();
}

int PlaybackRun::step(int mode) {
  if (!m_handle) return -1;
  const int i = m_calls.playStep(m_handle, static_cast<unsigned char>(mode));
  if (i >= 0) m_nCurrent = i;
  return i;
}

void PlaybackRun::postProgress() {
  m_fProgress = m_nCount > 0 ? float(m_nCurrent) / float(m_nCount) : 1.0f;
  const int percent = static_cast<int>(m_fProgress * 100);
  scene::NotificationCenter::shared().post("notificationPlayProgressValue", scene::Integer::create(percent));
}

void PlaybackRun::display(scene::Size content) {
  if (!m_handle) return;
  const scene::Size window = scene::Director::shared().visibleSize();
  const float W = window.width, H = window.height;
  const float a = (kViewSide - W) / 2, b = (kViewSide - H) / 2;
  m_calls.refreshDisplay(m_handle);
  // Its refresh steps run in the frames, which must keep coming until it is done.
  if (m_calls.isRefreshing(m_handle) == 1) scene::Director::shared().setNeedsDisplay();
  m_calls.displayRect(m_handle, a, b, a + W, b + H, 0, H - content.height, content.width, H);
}

}  // namespace tools
