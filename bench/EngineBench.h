#pragma once
// A painting document in its own folder and a focus engine on it, with the widgets' stand-in
// host and no widgets (EGL surfaceless). The benchmark gives the engine its result view and
// layout.

#include <memory>
#include <string>

#include "EglWindow.h"
#include "EngineBenchHost.h"
#include "ScribbleEngine.h"
#include "TempDir.h"
#include "docapi.h"

class EngineBench {
 public:
  EngineBench() {
    Doc_BrushEngine_Init((std::string(TAMLIVO_RESOURCES_BUILD_DIR) + "/brush.dat").c_str());
    doc = Doc_CreateWithSize((dir / "doc.skdb").c_str(), quiet, -1024, -1024, 2048, 2048, 2048, 2048);
    host.folder = dir.path().string();
    engine = std::make_unique<ScribbleEngine>(&host);
    host.engine = engine.get();
    engine->setSKContext(doc);
  }
  ~EngineBench() {
    engine.reset();
    Doc_Destroy(doc);
    Doc_BrushEngine_Exit();
  }
  EngineBench(const EngineBench&) = delete;
  EngineBench& operator=(const EngineBench&) = delete;

  void pumpUntilIdle() { host.pumpUntilIdle(); }

  test::TempDir dir;
  test::EglWindow window{64, 64};
  CANVAS_HANDLE doc = nullptr;
  EngineBenchHost host;
  std::unique_ptr<ScribbleEngine> engine;

 private:
  static int quiet(int, int) { return 0; }
};
