#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstring>
#include <memory>

#include "QtTestEnvironment.h"

int main(int argc, char** argv) {
  // Test discovery runs at build time, where there may be no display to open.
  bool listingOnly = false;
  for (int i = 1; i < argc; ++i) listingOnly |= std::strcmp(argv[i], "--gtest_list_tests") == 0;

  static test::QtTestEnvironment environment;
  std::unique_ptr<QApplication> app;
  // As the program does: the tutorial's web view shares the painting view's GL resources.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (!listingOnly) app = std::make_unique<QApplication>(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
