# The paper under a painting: redrawing the tiled matte on a 2048² canvas in batches, against
# one render-target pass per tile.
tamlivo_add_benchmark(background_bench background_bench.cpp)
target_link_libraries(background_bench PRIVATE databaselib testsupport_scene PkgConfig::EPOXY)
add_dependencies(background_bench tamlivo_resources)

# Opening a document whose background names a large file or a 12000² picture, against the same
# document naming none.
tamlivo_add_benchmark(background_open_bench background_open_bench.cpp)
target_link_libraries(background_open_bench PRIVATE databaselib testsupport_scene Tamlivo::OpenCV)
add_dependencies(background_open_bench tamlivo_resources)

# Setting the background from a JPEG in the document view with the layer panel shown: the window's
# thread held, and the frames until picture and thumbnail show, against one decode of the file.
tamlivo_add_benchmark(background_change_bench background_change_bench.cpp)
target_link_libraries(background_change_bench PRIVATE shell testsupport_tools testsupport imageio Tamlivo::OpenCV)
add_dependencies(background_change_bench tamlivo_resources brush_package interface_artwork panel_artwork)
