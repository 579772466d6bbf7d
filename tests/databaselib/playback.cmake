# The playback canvas on documents written through the canvas, on an EGL surfaceless window.
add_executable(playback_gl_tests PlaybackTest.cpp)
target_link_libraries(playback_gl_tests PRIVATE document_test_files testsupport_scene
  brushpackagefile Tamlivo::OpenCV GTest::gtest_main)
add_dependencies(playback_gl_tests tamlivo_resources)
gtest_discover_tests(playback_gl_tests PROPERTIES LABELS gl ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
