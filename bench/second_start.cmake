# A later start handing a file to the running program, idle and while it imports, against the same
# program building its window system first; with --baseline=PATH another build of the program as
# well. It opens windows: `make bench` runs it on a virtual display when there is none.
tamlivo_add_benchmark(second_start_bench second_start_bench.cpp)
target_link_libraries(second_start_bench PRIVATE testsupport bench_peers Tamlivo::OpenCV)
target_compile_definitions(second_start_bench PRIVATE TAMLIVO_EXECUTABLE="$<TARGET_FILE:tamlivo>")
add_dependencies(second_start_bench tamlivo tamlivo-decode tamlivo_resources brush_package)
set_target_properties(second_start_bench PROPERTIES TAMLIVO_BENCH_WINDOW TRUE TAMLIVO_BENCH_SHORT_ARGS --rounds=1)
