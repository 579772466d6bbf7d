# The image decoder: GetImageInfo (size query plus decode) against one plain OpenCV read; the
# bundle's background decoded in the program against the decoder helper.
tamlivo_add_benchmark(imageio_bench ${CMAKE_CURRENT_LIST_DIR}/imageio_bench.cpp)
target_link_libraries(imageio_bench PRIVATE imageio imageio_decode databaselib bundle Tamlivo::OpenCV)
