# The application bundle: resources/ is mirrored next to the programs in the build tree and
# installed to share/tamlivo. Generated resources (the brush package, say) are written straight
# into ${TAMLIVO_RESOURCES_BUILD_DIR} by their own rules.
file(GLOB_RECURSE TAMLIVO_RESOURCE_FILES CONFIGURE_DEPENDS
  RELATIVE ${CMAKE_SOURCE_DIR}/resources ${CMAKE_SOURCE_DIR}/resources/*)

set(resource_outputs)
foreach(rel IN LISTS TAMLIVO_RESOURCE_FILES)
  set(out ${TAMLIVO_RESOURCES_BUILD_DIR}/${rel})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/resources/${rel} ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/${rel}
    COMMENT "Resource ${rel}" VERBATIM)
  list(APPEND resource_outputs ${out})
endforeach()
file(MAKE_DIRECTORY ${TAMLIVO_RESOURCES_BUILD_DIR})
add_custom_target(tamlivo_resources ALL DEPENDS ${resource_outputs})

# The build folder holds the copied and the generated resources alike.
install(DIRECTORY ${TAMLIVO_RESOURCES_BUILD_DIR}/ DESTINATION share/tamlivo)
