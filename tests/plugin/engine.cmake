# The focus engine without X: real documents on the EGL stand-in window, the built brush package,
# real matting objects; the widgets around the engine are recording stand-ins.
add_executable(focusengine_tests
  ${CMAKE_CURRENT_LIST_DIR}/FocusEngineFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusImportTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusLevelsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusPresetsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusStrokesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusWorkerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FullDiskTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewGeometryTest.cpp
  # The picture files the decoder's own tests make (EXIF orientation, a header without pixels).
  ${CMAKE_SOURCE_DIR}/tests/imageio/ImageFixtures.cpp
)
target_include_directories(focusengine_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/imageio)
target_link_libraries(focusengine_tests PRIVATE focusengine cutfixture testsupport_scene imageio
  SQLite::SQLite3 Tamlivo::OpenCV TIFF::TIFF ZLIB::ZLIB GTest::gtest_main)
target_compile_definitions(focusengine_tests PRIVATE TAMLIVO_RESOURCES_BUILD_DIR="${TAMLIVO_RESOURCES_BUILD_DIR}")
add_dependencies(focusengine_tests brush_package tamlivo_resources)
# The storm takes minutes under ThreadSanitizer on a loaded machine.
gtest_discover_tests(focusengine_tests PROPERTIES LABELS gl TIMEOUT 3000 ENVIRONMENT_MODIFICATION "DISPLAY=unset:")

# The engine over a working document whose disk turns read-only or runs out of inodes: tmpfs
# mounts in a namespace the test program enters as it loads.
add_executable(focusengine_disk_tests
  ${CMAKE_CURRENT_LIST_DIR}/FocusEngineFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiskReasonsTest.cpp
)
target_link_libraries(focusengine_disk_tests PRIVATE focusengine cutfixture testsupport_scene privatemounts imageio
  Tamlivo::OpenCV GTest::gtest_main)
target_compile_definitions(focusengine_disk_tests PRIVATE TAMLIVO_RESOURCES_BUILD_DIR="${TAMLIVO_RESOURCES_BUILD_DIR}")
add_dependencies(focusengine_disk_tests brush_package tamlivo_resources)
gtest_discover_tests(focusengine_disk_tests PROPERTIES LABELS gl ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
