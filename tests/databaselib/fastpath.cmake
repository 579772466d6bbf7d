# The faster paths of the document compared with the plain ones, on real files and the EGL
# context.
add_executable(fastpath_tests FastPathSameTest.cpp)
target_sources(fastpath_tests PRIVATE FastPathSameStroke.cpp FastPathSameTextPath.cpp)
target_link_libraries(fastpath_tests PRIVATE document_test_files testsupport_scene SQLite::SQLite3
  Tamlivo::OpenCV GTest::gtest_main)
add_dependencies(fastpath_tests tamlivo_resources)
gtest_discover_tests(fastpath_tests PROPERTIES LABELS gl ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
