# A window left alone: the real program's idle CPU with and without a photo and while an import's
# decode waits, and the time from an input to the frame that shows it, against the same program
# drawing a frame every tick; with --baseline=PATH another build of the program as well. It opens
# windows: `make bench` runs it on a virtual display when there is none.
tamlivo_add_benchmark(idle_window_bench idle_window_bench.cpp IdleWindowChild.cpp BuildsCompared.cpp)
target_link_libraries(idle_window_bench PRIVATE photofocus shell testsupport bench_peers Qt6::Test Tamlivo::OpenCV)
target_compile_definitions(idle_window_bench PRIVATE TAMLIVO_EXECUTABLE="$<TARGET_FILE:tamlivo>")
add_dependencies(idle_window_bench tamlivo tamlivo_resources brush_package)
set_target_properties(idle_window_bench PROPERTIES TAMLIVO_BENCH_WINDOW TRUE TAMLIVO_BENCH_SHORT_ARGS --seconds=1)
