# 64-bit Windows from Debian's MinGW-w64: the -posix compilers, whose C++
# runtime has std::thread and std::mutex. FALLDOWNS_LIBRARIES is the folder
# the libraries were cross-built into (scripts/windows.sh makes it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${FALLDOWNS_LIBRARIES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Passed on to the libraries' own configure checks.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FALLDOWNS_LIBRARIES)
# The build's programs run through wine64: the tests under CTest.
find_program(FALLDOWNS_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(FALLDOWNS_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FALLDOWNS_WINE})
endif()
