# The shell's frame cadence, start and window notification centre, each against a bare peer, and
# the painting view's frame, pans, saves, opens and imports against the document's own calls. It
# opens windows: `make bench` runs it on a virtual display when there is none.
tamlivo_add_benchmark(shell_bench shell_bench.cpp shell_document_bench.cpp)
target_link_libraries(shell_bench PRIVATE shell testsupport)
add_dependencies(shell_bench tamlivo_resources brush_package)
set_target_properties(shell_bench PROPERTIES TAMLIVO_BENCH_WINDOW TRUE
  TAMLIVO_BENCH_SHORT_ARGS "--rounds=1;--seconds=1;--cadence-seconds=1")
