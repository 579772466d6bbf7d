# The playback canvas: points replayed against painting them, whole strokes a second, and the
# wait of one visibility change.
tamlivo_add_benchmark(playback_bench playback_bench.cpp)
target_link_libraries(playback_bench PRIVATE databaselib testsupport_scene brushpackagefile)
add_dependencies(playback_bench tamlivo_resources)
