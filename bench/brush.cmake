# The brush engine: dab throughput against memcpy and a plain per-pixel loop, per-point stroke
# latency against drawing the same dabs directly, and the cost of listing dirty tiles.
tamlivo_add_benchmark(brush_bench brush_bench.cpp)
target_link_libraries(brush_bench PRIVATE brush_testsupport)

# Its flat interface: per point against the brush alone, the history container against zlib, and
# the memory of a history line.
tamlivo_add_benchmark(brush_api_bench brush_api_bench.cpp)
target_link_libraries(brush_api_bench PRIVATE brush_testsupport ZLIB::ZLIB)
target_compile_definitions(brush_api_bench PRIVATE
  TAMLIVO_BRUSH_SOURCE_DIR="${CMAKE_SOURCE_DIR}/resources/brushes")
