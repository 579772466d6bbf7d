# Runs the password check on bad values in a child CMake; each must fail without its value in
# the output.
foreach(value tooshort "with blank in it!" "seventeen-chars-x")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCHECK_SCRIPT=${CHECK_SCRIPT} -DVALUE=${value}
            -P ${CMAKE_CURRENT_LIST_DIR}/password_check_child.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(FATAL_ERROR "a bad password was accepted")
  endif()
  string(FIND "${output}" "${value}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the message repeats the password")
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -DCHECK_SCRIPT=${CHECK_SCRIPT} -DVALUE=Good-Password-16
          -P ${CMAKE_CURRENT_LIST_DIR}/password_check_child.cmake
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a good password was refused")
endif()
