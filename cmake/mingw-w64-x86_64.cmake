# Cross build for 64-bit Windows with Debian's MinGW-w64 GCC (used for Qt and for the program).
# The "-posix" compilers: Qt and the program need std::thread and std::mutex, which the "-win32" ones lack.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZIMVARO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZIMVARO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZIMVARO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZIMVARO_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot and from the prefixes handed in (Qt for Windows);
# programs run during the build (moc, rcc, uic, cmake -P) come from the Linux host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZIMVARO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
