# Cross-builds the Windows program dcr.exe with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DCR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DCR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DCR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DCR_MINGW_PREFIX}-windres)

# Headers and libraries from the MinGW-w64 tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${DCR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
