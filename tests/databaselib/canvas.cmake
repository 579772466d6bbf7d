# The plug-in module registry on fake modules, without a document.
add_executable(canvas_tests
  PluginRegistryTest.cpp
)
target_link_libraries(canvas_tests PRIVATE databaselib GTest::gtest_main)
gtest_discover_tests(canvas_tests)

# The canvas on real document files and an EGL surfaceless context.
add_executable(canvas_gl_tests
  BackgroundDecodeTest.cpp
  CanvasBackgroundTest.cpp
  CanvasDisplayTest.cpp
  CanvasDocumentTest.cpp
  CanvasLayersTest.cpp
  CanvasPluginEventTest.cpp
  CanvasRedoTailTest.cpp
  CanvasRefreshTest.cpp
  CanvasUndoTest.cpp
  CanvasWorkerReadTest.cpp
  ReviewFaultsTest.cpp
  TextLayerValuesTest.cpp
)
target_link_libraries(canvas_gl_tests PRIVATE document_test_files testsupport_scene imageio
  brushpackagefile Tamlivo::OpenCV GTest::gtest_main)
add_dependencies(canvas_gl_tests tamlivo_resources)
gtest_discover_tests(canvas_gl_tests PROPERTIES LABELS gl ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
