# The plug-in module registry on fake modules, without a document.
add_executable(canvas_tests
  PluginRegistryTest.cpp
)
target_link_libraries(canvas_tests PRIVATE databaselib GTest::gtest_main)
gtest_discover_tests(canvas_tests)
