# The scribble view's Qt half. FocusHandOver: the worker's hand-overs through the real centre,
# bridge and engine on a QCoreApplication, no display (ThreadSanitizer runs it too).
add_executable(focus_handover_tests ${CMAKE_CURRENT_LIST_DIR}/FocusHandOverTest.cpp)
target_link_libraries(focus_handover_tests PRIVATE photofocus GTest::gtest)
gtest_discover_tests(focus_handover_tests PROPERTIES TIMEOUT 600 ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
