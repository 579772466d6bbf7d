# The rectangle marker over a recording scribble view, and the tutorial window. Widget suites on
# the display of `make test`.
add_executable(plugin_marker_tests ${CMAKE_CURRENT_LIST_DIR}/RectangleMarkerTest.cpp)
target_link_libraries(plugin_marker_tests PRIVATE photofocus testsupport_qt_main Qt6::Test)
add_dependencies(plugin_marker_tests tamlivo_resources)
tamlivo_discover_qt_tests(plugin_marker_tests)

# The web view starts its own processes; as root it runs without their sandbox, as the program does.
add_executable(plugin_tutorial_tests ${CMAKE_CURRENT_LIST_DIR}/HelpWindowTest.cpp)
target_link_libraries(plugin_tutorial_tests PRIVATE photofocus testsupport_shell testsupport_qt_main
  Qt6::Test)
add_dependencies(plugin_tutorial_tests tamlivo_resources)
tamlivo_discover_qt_tests(plugin_tutorial_tests TIMEOUT 300 ${plugin_web_view_env})
