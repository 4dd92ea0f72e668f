# Cross-compiling the 64-bit Windows programs with Debian's mingw-w64 and running them (tests,
# test discovery) under Wine. The -posix compilers carry std::thread and std::mutex; -static puts
# the C++ runtime and winpthread into the .exe, so it needs nothing but system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
# The C runtime offers the POSIX thread-safe time functions (localtime_r) only when asked.
set(CMAKE_CXX_FLAGS_INIT "-D_POSIX_THREAD_SAFE_FUNCTIONS=200112L")
# Wine ships a zlib1.dll of its own: a dynamic link would run here and fail on a real machine.
set(ZLIB_USE_STATIC_LIBS ON CACHE BOOL "Link zlib into the programs")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
