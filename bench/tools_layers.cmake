# The painting tools' layer list and background panel against their own work done bare: the
# thumbnail read-backs and crops, and decoding the background pictures into textures.
tamlivo_add_benchmark(tools_layers_bench tools_layers_bench.cpp)
target_link_libraries(tools_layers_bench PRIVATE shell testsupport_tools testsupport)
add_dependencies(tools_layers_bench tamlivo_resources brush_package interface_artwork panel_artwork)
