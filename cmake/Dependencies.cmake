# Every dependency is a Debian package (scripts/install-deps.sh).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets OpenGL OpenGLWidgets Svg)
find_package(OpenGL REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)
# libdeflate ships no CMake package in Debian 12.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)

find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
find_path(SQUISH_INCLUDE_DIR squish.h REQUIRED)
find_library(SQUISH_LIBRARY squish REQUIRED)
add_library(squish::squish UNKNOWN IMPORTED)
set_target_properties(squish::squish PROPERTIES
    IMPORTED_LOCATION "${SQUISH_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${SQUISH_INCLUDE_DIR}")

if(NOT LK_FUZZ)
    find_package(GTest)
    find_package(Qt6 COMPONENTS Test)
    find_package(benchmark)
endif()
