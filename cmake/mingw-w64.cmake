# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, so
# std::thread and std::mutex exist). The runtime is linked statically (compiler_flags.cmake),
# so the binaries import only system DLLs and run under Wine without extra files.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VZ_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VZ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VZ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VZ_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VZ_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VZ_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${VZ_MINGW_TRIPLE}-objdump CACHE FILEPATH "")

# Libraries and headers come only from the MinGW sysroot, never from the Linux system;
# programs (python3, the Wine launcher) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${VZ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs every Windows executable through the Wine launcher, with one prefix kept in
# the build tree. (Inside try_compile projects CMAKE_BINARY_DIR differs, but nothing runs there.)
set(VZ_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run --prefix ${VZ_WINEPREFIX})
