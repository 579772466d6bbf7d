# The focus plug-in's window: from the host's run to its main view on screen against a plain
# widget shown over the painting view, and the tutorial's page load. It opens windows: `make
# bench` runs it on a virtual display when there is none.
tamlivo_add_benchmark(plugin_window_bench ${CMAKE_CURRENT_LIST_DIR}/plugin_window_bench.cpp)
target_link_libraries(plugin_window_bench PRIVATE photofocus shell testsupport Qt6::WebEngineWidgets)
add_dependencies(plugin_window_bench tamlivo_resources brush_package)
set_target_properties(plugin_window_bench PROPERTIES TAMLIVO_BENCH_WINDOW TRUE)
