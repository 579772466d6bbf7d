# A freshly started program's first import, the photo decoded by the decoder helper started as the
# window shows, against the same photo decoded in the program as before the helper.
add_executable(decoder_start_probe ${CMAKE_CURRENT_LIST_DIR}/decoder_start_probe.cpp)
target_link_libraries(decoder_start_probe PRIVATE imageio imageio_decode Tamlivo::OpenCV)
tamlivo_add_benchmark(decoder_start_bench ${CMAKE_CURRENT_LIST_DIR}/decoder_start_bench.cpp)
target_link_libraries(decoder_start_bench PRIVATE imageio bench_peers testsupport)
add_dependencies(decoder_start_bench decoder_start_probe)
