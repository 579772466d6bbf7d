include(${CHECK_SCRIPT})
tamlivo_check_brush_password("${VALUE}")
