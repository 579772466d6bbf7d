# The decoder's confinement: the address space its codecs reserve, one malloc arena against the
# C library's default, and what confining a decoder and capping its tasks cost.
tamlivo_add_benchmark(decoder_confinement_bench ${CMAKE_CURRENT_LIST_DIR}/decoder_confinement_bench.cpp)
target_link_libraries(decoder_confinement_bench PRIVATE imageio_decode imageio_sandbox testsupport Tamlivo::OpenCV)
