# The Qt-free effects library: foreground filters and the blur's CPU reference, no GL.
add_executable(plugin_fx_tests
  ${CMAKE_CURRENT_LIST_DIR}/ForegroundFiltersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VariableBlurReferenceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FxFixtures.cpp
)
target_include_directories(plugin_fx_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plugin_fx_tests PRIVATE photofocus_fx blurfixture GTest::gtest_main)
gtest_discover_tests(plugin_fx_tests PROPERTIES ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
