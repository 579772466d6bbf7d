# The cell cache of raster layers, on real document files.
add_executable(cellcache_tests CellCacheTest.cpp)
target_link_libraries(cellcache_tests PRIVATE document_test_files testsupport SQLite::SQLite3
  GTest::gtest_main)
gtest_discover_tests(cellcache_tests)

# Raster layers on the EGL context: strokes, imports, loaders, selection and image layers, and
# the read-back racing the drawing thread.
add_executable(layer_gl_tests
  LayerLoaderTest.cpp
  LayerRaceTest.cpp
  PaintLayerTest.cpp
  SelectionImageLayerTest.cpp
  VirtualLayerTest.cpp
)
target_link_libraries(layer_gl_tests PRIVATE document_test_files testsupport_scene GTest::gtest_main)
add_dependencies(layer_gl_tests tamlivo_resources)
gtest_discover_tests(layer_gl_tests PROPERTIES LABELS gl ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
