# The paper under a painting and the transient sign, on the EGL stand-in window.
add_executable(docv_gl_tests
  BackgroundTest.cpp
  TempSignTest.cpp
)
target_link_libraries(docv_gl_tests PRIVATE databaselib testsupport_scene
  Tamlivo::OpenCV PkgConfig::EPOXY GTest::gtest_main)
add_dependencies(docv_gl_tests tamlivo_resources)
gtest_discover_tests(docv_gl_tests PROPERTIES LABELS gl
  ENVIRONMENT_MODIFICATION "DISPLAY=unset:")

# The view, window and export arithmetic of the canvas display, without GL.
add_executable(docv_tests CanvasViewMappingTest.cpp)
target_link_libraries(docv_tests PRIVATE databaselib GTest::gtest_main)
gtest_discover_tests(docv_tests)
