# Which file the photo's Save and the painting's Save and Save As write, and the replace question
# asked for it: the plug-in's save dialog on a result view of its own, and the real program.
add_executable(save_target_tests
  ${CMAKE_CURRENT_LIST_DIR}/ResultViewFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaveTargetTableTest.cpp)
target_link_libraries(save_target_tests PRIVATE photofocus testsupport_shell testsupport_qt_main Qt6::Test)
add_dependencies(save_target_tests tamlivo_resources brush_package)
tamlivo_discover_qt_tests(save_target_tests)
