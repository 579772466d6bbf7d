# The scribble view's Qt half. FocusHandOver: the worker's hand-overs through the real centre,
# bridge and engine on a QCoreApplication, no display (ThreadSanitizer runs it too).
add_executable(focus_handover_tests ${CMAKE_CURRENT_LIST_DIR}/FocusHandOverTest.cpp)
target_link_libraries(focus_handover_tests PRIVATE photofocus GTest::gtest)
target_include_directories(focus_handover_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
gtest_discover_tests(focus_handover_tests PROPERTIES TIMEOUT 600 ENVIRONMENT_MODIFICATION "DISPLAY=unset:")

# The scribble view in a test window over a real document (Xvfb): painting, zoom, cursors, the
# cut chain through the real bridge, the outlines view.
add_executable(focus_scribble_tests
  ${CMAKE_CURRENT_LIST_DIR}/FocusEngineFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScribbleViewFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusPaintTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusCutChainTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusViewImportTest.cpp
)
target_link_libraries(focus_scribble_tests PRIVATE photofocus cutfixture testsupport_scene testsupport_qt_main
  bundle imageio Qt6::Test Tamlivo::OpenCV)
target_compile_definitions(focus_scribble_tests PRIVATE TAMLIVO_RESOURCES_BUILD_DIR="${TAMLIVO_RESOURCES_BUILD_DIR}")
add_dependencies(focus_scribble_tests brush_package tamlivo_resources)
tamlivo_discover_qt_tests(focus_scribble_tests TIMEOUT 1200)
