# The playback view's tick and frame against the same document calls made directly.
tamlivo_add_benchmark(tools_playback_bench tools_playback_bench.cpp)
target_link_libraries(tools_playback_bench PRIVATE tools testsupport_scene brushpackagefile bench_peers
  PkgConfig::EPOXY)
add_dependencies(tools_playback_bench tamlivo_resources)
