# Cross toolchain for the Windows build: 64-bit MinGW-w64 from Debian.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
# The posix threading variant of the compilers is preferred: its libstdc++
# has std::thread, std::mutex and friends (the win32 variant lacks them).
# Everything from the compiler's runtime (libgcc, libstdc++, winpthread) is
# linked statically, so the executable needs only system DLLs and
# WebView2Loader.dll beside it.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLABRONT_MINGW_TRIPLE x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${QUILLABRONT_MINGW_TRIPLE}-gcc-posix ${QUILLABRONT_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QUILLABRONT_MINGW_TRIPLE}-g++-posix ${QUILLABRONT_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QUILLABRONT_MINGW_TRIPLE}-windres REQUIRED)

# Headers and libraries come from the MinGW sysroot only; tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILLABRONT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
