# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which
# std::thread and std::mutex need):
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DZAM_GUI=OFF
#
# Debian packages g++-mingw-w64-x86-64-posix (compiler) and, to run the programs, wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZAM_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZAM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZAM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZAM_MINGW_TRIPLE}-windres)

# Headers and libraries from the MinGW tree only; programs (the build's tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZAM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
