# The focus plug-in's effects: the GPU background blur against GEGL and ImageMagick (run as
# programs, never linked), and the foreground filters against OpenCV's plain unsharp mask.
# bench_peers: other programs run as peers, and the CPU of a running program read from /proc.
add_library(bench_peers STATIC ${CMAKE_CURRENT_LIST_DIR}/PeerProgram.cpp ${CMAKE_CURRENT_LIST_DIR}/ProgramCpu.cpp)
target_include_directories(bench_peers PUBLIC ${CMAKE_CURRENT_LIST_DIR})

tamlivo_add_benchmark(plugin_blur_bench plugin_blur_bench.cpp)
target_link_libraries(plugin_blur_bench PRIVATE photofocus_fx blurfixture bench_peers testsupport Tamlivo::OpenCV)
add_dependencies(plugin_blur_bench tamlivo_resources)

tamlivo_add_benchmark(plugin_filters_bench plugin_filters_bench.cpp)
target_link_libraries(plugin_filters_bench PRIVATE photofocus_fx blurfixture bench_peers Tamlivo::OpenCV)

# The plug-in's loop in the real program: stroke release to cut-out, preview and full blur shown,
# against the stages behind the preview timed alone. It opens windows: `make bench` runs it on a
# virtual display when there is none.
tamlivo_add_benchmark(plugin_loop_bench plugin_loop_bench.cpp)
target_link_libraries(plugin_loop_bench PRIVATE photofocus shell blurfixture testsupport imageio Qt6::Test)
add_dependencies(plugin_loop_bench tamlivo_resources brush_package)
set_target_properties(plugin_loop_bench PROPERTIES TAMLIVO_BENCH_WINDOW TRUE TAMLIVO_BENCH_SHORT_ARGS --strokes=1)
