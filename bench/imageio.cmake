# The image decoder: GetImageInfo (size query plus decode) against one plain OpenCV read.
if(NOT TARGET databaselib_mac)
  add_subdirectory(${CMAKE_SOURCE_DIR}/databaselib/databaselib_mac ${CMAKE_BINARY_DIR}/databaselib_mac)
endif()
tamlivo_add_benchmark(imageio_bench ${CMAKE_CURRENT_LIST_DIR}/imageio_bench.cpp)
target_link_libraries(imageio_bench PRIVATE imageio databaselib_mac Tamlivo::OpenCV)
