# Saving the focus plug-in's composite: each file type encoded and written, and GIF against PNG
# interleaved in one run; composing the result as the result view does.
tamlivo_add_benchmark(plugin_save_bench ${CMAKE_CURRENT_LIST_DIR}/plugin_save_bench.cpp)
target_link_libraries(plugin_save_bench PRIVATE imageio photofocus)
