# The canvas drawn into a window-sized target each frame, against bare textured quads.
tamlivo_add_benchmark(display_bench display_bench.cpp)
target_link_libraries(display_bench PRIVATE databaselib testsupport_scene PkgConfig::EPOXY)
add_dependencies(display_bench tamlivo_resources)
