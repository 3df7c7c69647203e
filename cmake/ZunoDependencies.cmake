# Third-party libraries, all from Debian packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# The program loads libzip only when it writes a package (src/package/storage/libzip_api.cpp), by the
# name the dynamic linker knows it by: the SONAME of the library built against.
find_library(ZUNO_LIBZIP_FILE NAMES zip HINTS ${LIBZIP_LIBRARY_DIRS} REQUIRED)
get_filename_component(ZUNO_LIBZIP_REAL "${ZUNO_LIBZIP_FILE}" REALPATH)
execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${ZUNO_LIBZIP_REAL}" OUTPUT_VARIABLE ZUNO_LIBZIP_HEADERS
                ERROR_QUIET)
string(REGEX MATCH "SONAME[ \t]+([^ \t\r\n]+)" ZUNO_LIBZIP_SONAME_LINE "${ZUNO_LIBZIP_HEADERS}")
if(CMAKE_MATCH_1)
    set(ZUNO_LIBZIP_SONAME "${CMAKE_MATCH_1}")
else()
    set(ZUNO_LIBZIP_SONAME "${ZUNO_LIBZIP_REAL}")
endif()
message(STATUS "libzip is loaded as ${ZUNO_LIBZIP_SONAME}")
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
# bzip2 entries of packages (Debian ships no pkg-config file for it).
find_package(BZip2 REQUIRED)

# The editor's windows only; nothing below src/editor uses Qt.
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
