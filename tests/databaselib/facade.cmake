# The public header compiled as strict C11 and linked against the library.
add_executable(docapi_c_test DocApiC.c)
set_target_properties(docapi_c_test PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON
  C_EXTENSIONS OFF LINKER_LANGUAGE CXX)
target_compile_options(docapi_c_test PRIVATE -Wall -Wextra -Werror -pedantic)
target_include_directories(docapi_c_test PRIVATE ${PROJECT_SOURCE_DIR}/databaselib)
target_link_libraries(docapi_c_test PRIVATE databaselib)
add_test(NAME DocApiC COMMAND docapi_c_test)

# The facade over real document files on an EGL surfaceless window.
add_executable(facade_gl_tests FacadeTest.cpp FacadeHandlesTest.cpp)
target_link_libraries(facade_gl_tests PRIVATE document_test_files testsupport_scene
  GTest::gtest_main)
add_dependencies(facade_gl_tests tamlivo_resources)
gtest_discover_tests(facade_gl_tests PROPERTIES LABELS gl ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
