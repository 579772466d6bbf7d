add_executable(databaselib_tests
  DocumentCellsTest.cpp
  DocumentCrashTest.cpp
  DocumentEventLogTest.cpp
  DocumentFileTest.cpp
  DocumentHelpersTest.cpp
  DocumentRemakeTest.cpp
  DocumentStringsTest.cpp
  DocumentWriterRetryTest.cpp
  DocumentWriterTest.cpp
)
target_link_libraries(databaselib_tests PRIVATE document_test_files testsupport bundle GTest::gtest_main)
gtest_discover_tests(databaselib_tests)
