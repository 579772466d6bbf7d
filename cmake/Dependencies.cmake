# System libraries, all from Debian (scripts/install-deps). Their headers are included as system
# headers so that their warnings do not drown ours.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc imgcodecs)
# Only these three modules: highgui would pull in a second Qt.
add_library(tamlivo_opencv INTERFACE)
target_include_directories(tamlivo_opencv SYSTEM INTERFACE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(tamlivo_opencv INTERFACE opencv_core opencv_imgproc opencv_imgcodecs)
add_library(Tamlivo::OpenCV ALIAS tamlivo_opencv)

pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw)
pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FTGL REQUIRED IMPORTED_TARGET ftgl)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(GIF REQUIRED)
find_package(TIFF REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets OpenGL OpenGLWidgets Network Svg Test
  WebEngineWidgets)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
