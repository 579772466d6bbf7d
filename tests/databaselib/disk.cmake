# The document file on disks that turn read-only, run out of inodes or lose its folder: tmpfs
# mounts in a namespace the test program enters as it loads.
add_executable(document_disk_tests DocumentDiskTest.cpp)
target_link_libraries(document_disk_tests PRIVATE document_test_files privatemounts testsupport GTest::gtest_main)
gtest_discover_tests(document_disk_tests)
