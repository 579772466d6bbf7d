# A running program's claim on its document, seen from other processes.
add_executable(document_lock_tests DocumentLockTest.cpp)
target_link_libraries(document_lock_tests PRIVATE document_test_files testsupport GTest::gtest_main)
gtest_discover_tests(document_lock_tests)
