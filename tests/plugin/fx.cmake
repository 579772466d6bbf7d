# The Qt-free effects library: foreground filters and the blur's CPU reference, no GL.
add_executable(plugin_fx_tests
  ${CMAKE_CURRENT_LIST_DIR}/ForegroundFiltersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VariableBlurReferenceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FxFixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialOpenCvUnderTsan.cpp
)
target_include_directories(plugin_fx_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plugin_fx_tests PRIVATE photofocus_fx blurfixture GTest::gtest_main)
gtest_discover_tests(plugin_fx_tests PROPERTIES ENVIRONMENT_MODIFICATION "DISPLAY=unset:")

# The blur pass on the GPU filter layer: EGL surfaceless, no X (the make targets of the sanitizers
# have llvmpipe draw on the calling thread already).
add_executable(plugin_fx_gl_tests ${CMAKE_CURRENT_LIST_DIR}/VariableBlurGpuTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialOpenCvUnderTsan.cpp)
target_link_libraries(plugin_fx_gl_tests PRIVATE photofocus_fx blurfixture testsupport scenegl GTest::gtest_main)
add_dependencies(plugin_fx_gl_tests tamlivo_resources)  # the shader
gtest_discover_tests(plugin_fx_gl_tests PROPERTIES LABELS gl ENVIRONMENT_MODIFICATION "DISPLAY=unset:")

# The effects library stays Qt-free: no Qt include in its sources, no Qt library in its GL tests.
add_test(NAME VariableBlurGpu.QtFree
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/plugin/Classes/fx
          -DPROGRAM=$<TARGET_FILE:plugin_fx_gl_tests> -P ${CMAKE_CURRENT_LIST_DIR}/scripts/qt_free_check.cmake)
