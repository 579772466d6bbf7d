# Fonts and path layout of text layers, no GL.
add_executable(text_tests
  PathLayoutTest.cpp
  RenderFontTest.cpp
)
target_link_libraries(text_tests PRIVATE databaselib testsupport GTest::gtest_main)
add_dependencies(text_tests tamlivo_resources)
gtest_discover_tests(text_tests)

# Text drawn into display textures on the EGL stand-in window.
add_executable(text_gl_tests
  RenderTextTest.cpp
)
target_link_libraries(text_gl_tests PRIVATE databaselib testsupport_scene PkgConfig::EPOXY
  PkgConfig::FTGL GTest::gtest_main)
add_dependencies(text_gl_tests tamlivo_resources)
gtest_discover_tests(text_gl_tests PROPERTIES LABELS gl ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
