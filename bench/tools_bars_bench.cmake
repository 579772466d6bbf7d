# The favourite-brush selector's first layout against decoding its previews, and one preview
# tick against the same document calls made directly.
tamlivo_add_benchmark(tools_bars_bench tools_bars_bench.cpp)
target_link_libraries(tools_bars_bench PRIVATE tools testsupport_tools PkgConfig::EPOXY)
target_compile_definitions(tools_bars_bench PRIVATE TAMLIVO_RESOURCES_BUILD_DIR="${TAMLIVO_RESOURCES_BUILD_DIR}")
add_dependencies(tools_bars_bench tamlivo_resources brush_package interface_artwork selector_artwork)
