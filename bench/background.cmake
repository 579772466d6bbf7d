# The paper under a painting: redrawing the tiled matte on a 2048² canvas in batches, against
# one render-target pass per tile.
tamlivo_add_benchmark(background_bench background_bench.cpp)
target_link_libraries(background_bench PRIVATE databaselib testsupport_scene PkgConfig::EPOXY)
add_dependencies(background_bench tamlivo_resources)
