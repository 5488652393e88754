# Cross-compiles for Windows with MinGW-w64. ZELTO_ARCH is x86_64 or i686. ZELTO_PREFIX holds the
# Windows builds of the dependencies; by default it is where scripts/windows-deps puts them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELTO_ARCH ZELTO_PREFIX)
set(triple ${ZELTO_ARCH}-w64-mingw32)

if(NOT ZELTO_PREFIX)
    set(cache "$ENV{XDG_CACHE_HOME}")
    if(NOT cache)
        set(cache "$ENV{HOME}/.cache")
    endif()
    set(ZELTO_PREFIX "${cache}/zelto/${triple}")
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZELTO_ARCH})
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
# Tests run in a Wine prefix of the build's own width.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine")
if(ZELTO_ARCH STREQUAL i686)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR --32)
endif()

set(CMAKE_FIND_ROOT_PATH "${ZELTO_PREFIX}" /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${ZELTO_PREFIX}/lib/pkgconfig:/usr/${triple}/lib/pkgconfig")
