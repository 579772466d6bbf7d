# The decoder's own readings (the BMP run reader, the JPEG walk to its end) on large pictures,
# against the codecs' decode, interleaved in one run.
tamlivo_add_benchmark(imageio_readers_bench ${CMAKE_CURRENT_LIST_DIR}/imageio_readers_bench.cpp)
target_link_libraries(imageio_readers_bench PRIVATE imageio_codecs bench_peers Tamlivo::OpenCV)
