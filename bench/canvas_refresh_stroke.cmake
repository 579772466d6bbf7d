# Stroke points while a refresh runs against points on a done display, 2048² canvas.
tamlivo_add_benchmark(canvas_refresh_stroke_bench canvas_refresh_stroke_bench.cpp)
target_link_libraries(canvas_refresh_stroke_bench PRIVATE databaselib testsupport_scene PkgConfig::EPOXY)
add_dependencies(canvas_refresh_stroke_bench tamlivo_resources)
