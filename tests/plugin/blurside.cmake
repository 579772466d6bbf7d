# The result view's blur side: its jobs with a stand-in engine share and on the real engine's
# worker (EGL surfaceless, no X needed).
add_executable(plugin_blurside_tests
  ${CMAKE_CURRENT_LIST_DIR}/BlurJobsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusEngineFixture.cpp
)
target_include_directories(plugin_blurside_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plugin_blurside_tests PRIVATE photofocus focusengine cutfixture testsupport_scene imageio
  Tamlivo::OpenCV GTest::gtest_main)
target_compile_definitions(plugin_blurside_tests PRIVATE TAMLIVO_RESOURCES_BUILD_DIR="${TAMLIVO_RESOURCES_BUILD_DIR}")
add_dependencies(plugin_blurside_tests brush_package tamlivo_resources)
gtest_discover_tests(plugin_blurside_tests PROPERTIES LABELS gl TIMEOUT 600)

# The foreground filter controls and the blur side in the result view (widgets: the display of
# `make test`).
add_executable(plugin_blurside_qt_tests
  ${CMAKE_CURRENT_LIST_DIR}/ForegroundFilterControlsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultEffectsSideTest.cpp
)
target_link_libraries(plugin_blurside_qt_tests PRIVATE photofocus testsupport_qt_main Qt6::Test)
tamlivo_discover_qt_tests(plugin_blurside_qt_tests)

# The user's road through the plug-in in the real program's window (label qt). The tutorial's
# web view starts processes of its own; as root it runs without their sandbox, as the program does.
add_executable(plugin_road_tests ${CMAKE_CURRENT_LIST_DIR}/PluginRoadTest.cpp)
target_link_libraries(plugin_road_tests PRIVATE photofocus testsupport_shell testsupport_qt_main imageio Qt6::Test)
add_dependencies(plugin_road_tests tamlivo_resources brush_package)
tamlivo_discover_qt_tests(plugin_road_tests TIMEOUT 900 RESOURCE_LOCK display_clipboard
  ${plugin_web_view_env})
