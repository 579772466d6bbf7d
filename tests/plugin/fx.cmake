# The Qt-free effects library: foreground filters and the blur's CPU reference, no GL.
add_executable(plugin_fx_tests
  ${CMAKE_CURRENT_LIST_DIR}/ForegroundFiltersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VariableBlurReferenceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FxFixtures.cpp
)
target_include_directories(plugin_fx_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plugin_fx_tests PRIVATE photofocus_fx blurfixture GTest::gtest_main)
gtest_discover_tests(plugin_fx_tests PROPERTIES ENVIRONMENT_MODIFICATION "DISPLAY=unset:")

# The blur pass on the GPU filter layer: EGL surfaceless, no X. Under ThreadSanitizer llvmpipe
# draws on the calling thread (its own threads are not instrumented).
add_executable(plugin_fx_gl_tests ${CMAKE_CURRENT_LIST_DIR}/VariableBlurGpuTest.cpp)
target_link_libraries(plugin_fx_gl_tests PRIVATE photofocus_fx blurfixture testsupport scenegl GTest::gtest_main)
add_dependencies(plugin_fx_gl_tests tamlivo_resources)  # the shader
set(plugin_fx_gl_env_change "DISPLAY=unset:")
if(TAMLIVO_SANITIZER STREQUAL "thread")
  set(plugin_fx_gl_env_change "LP_NUM_THREADS=set:0")
endif()
gtest_discover_tests(plugin_fx_gl_tests PROPERTIES LABELS gl ENVIRONMENT_MODIFICATION "${plugin_fx_gl_env_change}")

# The effects library stays Qt-free: no Qt include in its sources, no Qt library in its GL tests.
add_test(NAME VariableBlurGpu.QtFree
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/plugin/Classes/fx
          -DPROGRAM=$<TARGET_FILE:plugin_fx_gl_tests> -P ${CMAKE_CURRENT_LIST_DIR}/scripts/qt_free_check.cmake)
