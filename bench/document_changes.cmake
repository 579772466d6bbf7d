# Stroke and import latency through the focus engine, with the document's changes stored whole.
tamlivo_add_benchmark(bench_document_changes ${CMAKE_CURRENT_LIST_DIR}/bench_document_changes.cpp)
target_link_libraries(bench_document_changes PRIVATE focusengine cutfixture testsupport_scene imageio Tamlivo::OpenCV)
target_compile_definitions(bench_document_changes PRIVATE TAMLIVO_RESOURCES_BUILD_DIR="${TAMLIVO_RESOURCES_BUILD_DIR}")
add_dependencies(bench_document_changes brush_package tamlivo_resources)
