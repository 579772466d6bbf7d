# The focus engine's worker on a real document and real matting objects, against the matting
# calls alone; stop and cancel latencies; the region job and the full radius map.
tamlivo_add_benchmark(bench_plugin_worker ${CMAKE_CURRENT_LIST_DIR}/bench_plugin_worker.cpp)
target_link_libraries(bench_plugin_worker PRIVATE focusengine cutfixture testsupport_scene imageio Tamlivo::OpenCV)
target_compile_definitions(bench_plugin_worker PRIVATE TAMLIVO_RESOURCES_BUILD_DIR="${TAMLIVO_RESOURCES_BUILD_DIR}")
add_dependencies(bench_plugin_worker brush_package tamlivo_resources)
