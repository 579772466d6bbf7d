# The result view and its output commands as widgets, on the display of `make test`: a recording
# scribble side, real pictures, the save dialog driven as a user drives it.
add_executable(resultview_tests
  ${CMAKE_CURRENT_LIST_DIR}/ResultViewFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaveCommandsTest.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/shell/UrlRecorder.h)
set_target_properties(resultview_tests PROPERTIES AUTOMOC ON)
target_include_directories(resultview_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/shell)
target_link_libraries(resultview_tests PRIVATE photofocus imageio bundle testsupport_qt_main Qt6::Test)
tamlivo_discover_qt_tests(resultview_tests CLIPBOARD_TESTS
  "PluginResultView.Copy*:PluginResultView.WithoutBothImagesNothingIsSavedOrCopied:PluginSave.*Copy*")
