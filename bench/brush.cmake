# The brush engine: dab throughput against memcpy and a plain per-pixel loop, per-point stroke
# latency against drawing the same dabs directly, and the cost of listing dirty tiles.
tamlivo_add_benchmark(brush_bench brush_bench.cpp)
target_link_libraries(brush_bench PRIVATE brush_testsupport)
