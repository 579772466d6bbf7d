# Text layers: one path-laid text with filled edges against the same text as a block without
# edges, and the path layout alone.
tamlivo_add_benchmark(text_bench ${CMAKE_CURRENT_LIST_DIR}/text_bench.cpp)
target_link_libraries(text_bench PRIVATE databaselib testsupport_scene PkgConfig::EPOXY)
add_dependencies(text_bench tamlivo_resources)
