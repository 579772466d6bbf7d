// A program for the leak checks of the AddressSanitizer build: it leaks one allocation of ours,
// or none, after using what the suppressions concern (fontconfig; a QApplication with a GL view).
// The tests run it and read LeakSanitizer's report.
//   leak_probe fontconfig|qt [ours]

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

// Matches a family as the font code does, and forgets to destroy the pattern when asked to.
void matchFont(bool forget) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) FcPatternDestroy(match);
  if (!forget) FcPatternDestroy(pattern);
}

class ClearedView : public QOpenGLWidget, protected QOpenGLFunctions {
  void initializeGL() override { initializeOpenGLFunctions(); }
  void paintGL() override {
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

int showGlView(int argc, char** argv, bool leak) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  ClearedView view;
  view.resize(64, 64);
  view.show();
  QTimer::singleShot(300, &app, &QCoreApplication::quit);
  app.exec();
  if (leak) new int[13]{};  // lost at once
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const bool ours = argc > 2 && std::strcmp(argv[2], "ours") == 0;
  if (std::strcmp(argv[1], "fontconfig") == 0) {
    matchFont(ours);
    std::puts("matched");
    return 0;
  }
  if (std::strcmp(argv[1], "qt") == 0) return showGlView(1, argv, ours);
  return 2;
}
