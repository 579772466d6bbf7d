# The hostile pictures of the tests written into a folder, and their in-process decoding measured
# one at a time in child processes. Heavy (gigabytes, minutes): not among `make bench`'s programs.
add_executable(hostile_pictures ${CMAKE_CURRENT_LIST_DIR}/hostile_pictures.cpp)
target_link_libraries(hostile_pictures PRIVATE hostilepictures imageio)
