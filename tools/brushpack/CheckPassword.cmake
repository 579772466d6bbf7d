# Fails the configuration unless the brush package password is 16 printable ASCII characters
# without blanks. The message never repeats the value.
function(tamlivo_check_brush_password value)
  string(LENGTH "${value}" length)
  if(NOT length EQUAL 16 OR NOT value MATCHES "^[!-~]+$")
    message(FATAL_ERROR
      "TAMLIVO_BRUSH_PASSWORD must be exactly 16 printable ASCII characters without blanks "
      "(the value given has ${length} characters or others not allowed).")
  endif()
endfunction()
