# The focus plug-in's module record, its main view and commands, and its images, on the real
# program or on a main view of their own with a recording scribble view. Widget suites on the
# display of `make test`.
add_executable(plugin_main_tests
  ${CMAKE_CURRENT_LIST_DIR}/PluginCommandsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PluginImagesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PluginModuleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PluginWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordingScribbleView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusSpinnerTest.cpp
)
set_target_properties(plugin_main_tests PROPERTIES AUTOMOC ON)
target_link_libraries(plugin_main_tests PRIVATE photofocus plugin_artwork_list testsupport_shell
  testsupport_qt_main Qt6::Test)
add_dependencies(plugin_main_tests tamlivo_resources brush_package)
tamlivo_discover_qt_tests(plugin_main_tests TIMEOUT 300 CLIPBOARD_TESTS "PluginCommands.Paste*")

# The painting view's frames under the plug-in in the real program's window, the loop turned by
# hand: none while a photo is left alone, each change at the next turn.
add_executable(plugin_frames_tests ${CMAKE_CURRENT_LIST_DIR}/PluginFramesTest.cpp)
target_link_libraries(plugin_frames_tests PRIVATE photofocus testsupport_shell testsupport_qt_main Qt6::Test)
add_dependencies(plugin_frames_tests tamlivo_resources brush_package)
tamlivo_discover_qt_tests(plugin_frames_tests TIMEOUT 600)

# Imports that fail in the real program's window, with and without a photo being worked on. The
# document's image and paint layer imports and the matting object's full-size load are wrapped at
# link time, so that a sound picture can fail after its decode (ImportFailureTest.cpp).
add_executable(plugin_import_failure_tests ${CMAKE_CURRENT_LIST_DIR}/ImportFailureTest.cpp
  ${CMAKE_SOURCE_DIR}/tests/imageio/ImageFixtures.cpp)
target_include_directories(plugin_import_failure_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/imageio)
target_link_libraries(plugin_import_failure_tests PRIVATE photofocus cutfixture testsupport_shell
  testsupport_qt_main imageio hostilepictures Qt6::Test Tamlivo::OpenCV TIFF::TIFF ZLIB::ZLIB)
target_link_options(plugin_import_failure_tests PRIVATE
  "LINKER:--wrap=Doc_Layer_AddImage,--wrap=Doc_Layer_AddPaint"
  "LINKER:--wrap=_ZN13SharedMatting9loadImageERKN7imageio5ImageERiS4_")
add_dependencies(plugin_import_failure_tests tamlivo_resources brush_package)
tamlivo_discover_qt_tests(plugin_import_failure_tests TIMEOUT 1200 CLIPBOARD_TESTS "*Paste*")

# A full disk in the real program's window: its own process, since the file size limit is the
# whole process's.
add_executable(plugin_full_disk_tests ${CMAKE_CURRENT_LIST_DIR}/FullDiskWindowTest.cpp)
target_link_libraries(plugin_full_disk_tests PRIVATE photofocus cutfixture testsupport_shell
  testsupport_qt_main imageio Qt6::Test Tamlivo::OpenCV)
add_dependencies(plugin_full_disk_tests tamlivo_resources brush_package)
tamlivo_discover_qt_tests(plugin_full_disk_tests TIMEOUT 1200)

# The cache folder removed under the real program's window, then a photo opened: its own process,
# since the temporary folder is made once a process.
add_executable(plugin_removed_caches_tests ${CMAKE_CURRENT_LIST_DIR}/RemovedCachesOpenTest.cpp)
target_link_libraries(plugin_removed_caches_tests PRIVATE photofocus cutfixture testsupport_shell
  testsupport_qt_main imageio Qt6::Test Tamlivo::OpenCV SQLite::SQLite3)
add_dependencies(plugin_removed_caches_tests tamlivo_resources brush_package)
tamlivo_discover_qt_tests(plugin_removed_caches_tests TIMEOUT 600)

# Photos whose names are not UTF-8, opened in the real program's window by every way a name comes.
add_executable(plugin_photo_names_tests ${CMAKE_CURRENT_LIST_DIR}/PhotoNamesTest.cpp)
target_link_libraries(plugin_photo_names_tests PRIVATE photofocus testsupport_shell testsupport_qt_main imageio
  Qt6::Test)
add_dependencies(plugin_photo_names_tests tamlivo_resources brush_package tamlivo)
tamlivo_discover_qt_tests(plugin_photo_names_tests TIMEOUT 600)

# Full screen in the real program's window: the photo on the screen, the marker and the cut agree.
add_executable(plugin_full_screen_tests ${CMAKE_CURRENT_LIST_DIR}/FullScreenCutTest.cpp)
target_link_libraries(plugin_full_screen_tests PRIVATE photofocus cutfixture testsupport_shell
  testsupport_qt_main imageio Qt6::Test Tamlivo::OpenCV)
add_dependencies(plugin_full_screen_tests tamlivo_resources brush_package)
tamlivo_discover_qt_tests(plugin_full_screen_tests TIMEOUT 1200)

# A photo decoding in the real program's window, its decode held by a test-only hook: the window
# draws, holds what would change the document, and queues newer requests.
add_executable(plugin_import_background_tests ${CMAKE_CURRENT_LIST_DIR}/ImportInBackgroundTest.cpp)
target_link_libraries(plugin_import_background_tests PRIVATE photofocus cutfixture testsupport_shell
  testsupport_qt_main imageio Qt6::Test Tamlivo::OpenCV)
add_dependencies(plugin_import_background_tests tamlivo_resources brush_package)
tamlivo_discover_qt_tests(plugin_import_background_tests TIMEOUT 600)

# A photo import in the real program's window while the decoder helper is stalled: the window's
# loop turns, and placing the photo waits for no decoder. GL draws on the window's thread, so that
# the loop's sleep is its own.
add_executable(plugin_stalled_decoder_tests ${CMAKE_CURRENT_LIST_DIR}/ImportWithStalledDecoderTest.cpp)
target_link_libraries(plugin_stalled_decoder_tests PRIVATE photofocus cutfixture testsupport_shell
  testsupport_qt_main imageio Qt6::Test Tamlivo::OpenCV)
add_dependencies(plugin_stalled_decoder_tests tamlivo_resources brush_package)
tamlivo_discover_qt_tests(plugin_stalled_decoder_tests TIMEOUT 600 ENVIRONMENT_MODIFICATION "LP_NUM_THREADS=set:0")
