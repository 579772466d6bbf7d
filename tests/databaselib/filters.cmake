# GL-free tests of the shared registry, affine helpers, filter table and chain strings.
add_executable(docgl_tests
  AffineTransformTest.cpp
  FilterChainTest.cpp
  ImageFilterInfoTest.cpp
  SKContextInfoTest.cpp
)
target_link_libraries(docgl_tests PRIVATE databaselib testsupport GTest::gtest_main)
gtest_discover_tests(docgl_tests)

# Filters, textures and display textures on the EGL stand-in window. Mesa reuses freed GL names
# only when asked: the texture tests need it to show a stale binding.
add_executable(docgl_gl_tests
  CTexture2dTest.cpp
  DisplayTextureTest.cpp
  FilterReference.cpp
  GPUImageFilterTest.cpp
  ImageFilterPixelsTest.cpp
  TextStyleProgramsTest.cpp
)
target_link_libraries(docgl_gl_tests PRIVATE databaselib testsupport_scene PkgConfig::EPOXY
  GTest::gtest_main)
add_dependencies(docgl_gl_tests tamlivo_resources)
gtest_discover_tests(docgl_gl_tests PROPERTIES LABELS gl
  ENVIRONMENT "force_gl_names_reuse=true" ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
