# The focus engine's import of a photo, one decode for every part, against the earlier sequence of
# three reads and decodes.
tamlivo_add_benchmark(plugin_import_bench ${CMAKE_CURRENT_LIST_DIR}/plugin_import_bench.cpp)
target_link_libraries(plugin_import_bench PRIVATE focusengine testsupport imageio databaselib Tamlivo::OpenCV)
target_include_directories(plugin_import_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
