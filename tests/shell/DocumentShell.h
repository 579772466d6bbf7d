#pragma once
// For the document tests: a recording plug-in module reporting id 3, output capture, strokes
// painted through the facade and what the saved files hold.

#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "DocumentGlScope.h"
#include "DrawView.h"
#include "LaunchedShell.h"
#include "MainView.h"
#include "NotificationCenter.h"
#include "String.h"
#include "docapi.h"

namespace test {

// What the fake module was asked, in order.
struct ModuleLog {
  int creates = 0, runs = 0, stops = 0, releases = 0;
  void* document = nullptr;
  void* window = nullptr;
  // The canvas still answered when stop and release came.
  bool canvasAtStop = false, canvasAtRelease = false;
};

inline ModuleLog& moduleLog() {
  static ModuleLog log;
  return log;
}

inline bool canvasAnswers() {
  return Doc_Layer_GetCount(static_cast<CANVAS_HANDLE>(moduleLog().document)) > 0;
}

inline SK_PLUGIN_MODULE* fakeModule() {
  static SK_PLUGIN_MODULE module = [] {
    SK_PLUGIN_MODULE m{};
    m.pfnCreate = [](void* document, void* window) -> void* {
      ModuleLog& log = moduleLog();
      ++log.creates;
      log.document = document;
      log.window = window;
      return &log;
    };
    m.pfnGetPluginID = [](void*) { return 3; };
    m.pfnRun = [](void*) { return ++moduleLog().runs, 0; };
    m.pfnStop = [](void*) {
      moduleLog().canvasAtStop = canvasAnswers();
      return ++moduleLog().stops, 0;
    };
    m.pfnRelease = [](void*) {
      moduleLog().canvasAtRelease = canvasAnswers();
      return ++moduleLog().releases, 0;
    };
    return m;
  }();
  return &module;
}

inline ModuleProvider fakeProvider() {
  moduleLog() = {};
  return [] { return fakeModule(); };
}

// Everything written to a file descriptor while it lives.
class CapturedFd {
 public:
  explicit CapturedFd(int fd) : m_fd(fd), m_file(std::tmpfile()) {
    std::fflush(nullptr);
    m_saved = ::dup(fd);
    ::dup2(fileno(m_file), fd);
  }
  ~CapturedFd() { restore(); }
  std::string text() {
    restore();
    std::string out;
    std::rewind(m_file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;) out.append(buffer, n);
    return out;
  }

 private:
  void restore() {
    if (m_saved < 0) return;
    std::fflush(nullptr);
    ::dup2(m_saved, m_fd);
    ::close(m_saved);
    m_saved = -1;
  }
  int m_fd;
  std::FILE* m_file;
  int m_saved = -1;
};

// Counts the posts of a scene-bus name and keeps their string objects.
struct BusRecorder : scene::Ref {
  explicit BusRecorder(const char* name) {
    scene::NotificationCenter::shared().addObserver(this, &BusRecorder::onPost, name);
  }
  ~BusRecorder() override { scene::NotificationCenter::shared().removeAllObservers(this); }
  void onPost(scene::Ref* object);
  int count = 0;
  std::vector<std::string> strings;
};

inline void BusRecorder::onPost(scene::Ref* object) {
  ++count;
  if (auto* text = dynamic_cast<scene::String*>(object)) strings.push_back(text->value());
}

inline DrawView* drawViewOf(const LaunchedShell& shell) { return shell.mainView()->drawView(); }

// A horizontal stroke of points through the facade, on the active layer, around the origin.
inline void paintStroke(CANVAS_HANDLE canvas, CR_HBRUSH brush, int points) {
  DocumentGlScope scope;
  Doc_BeginOneStroke(canvas);
  for (int i = 0; i < points; ++i) Doc_StrokeTo(canvas, brush, 0x0000FF, -points / 4 + i / 2, 0, 1.0f, 0.01f);
  Doc_EndOneStroke(canvas);
  Doc_Flush(canvas);
}

// Painted pixels (alpha above zero) of the active layer in the 200 x 200 square at the origin.
inline int paintedPixels(CANVAS_HANDLE canvas) {
  DocumentGlScope scope;
  std::vector<std::uint8_t> rgba(200 * 200 * 4, 0);
  Doc_Layer_CopyToContinuousMemory(canvas, Doc_Layer_GetActive(canvas), -100, -100, 200, 200, rgba.data());
  int painted = 0;
  for (std::size_t i = 3; i < rgba.size(); i += 4) painted += rgba[i] != 0;
  return painted;
}

// The first column of the first row of a query on a file, read-only; "" when it fails.
inline std::string queryText(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0)) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

inline QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace test
