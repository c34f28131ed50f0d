# Cross-building the Windows host program (src/host) and its wine test
# programs (tests/host/win) with Debian's mingw-w64, posix thread model:
#   cmake -S src/host -B build/host-win -G Ninja --toolchain cmake/mingw-w64.cmake
# Programs are linked statically (libgcc, libstdc++, winpthreads), so they
# need nothing beside them but the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OMBLA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OMBLA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OMBLA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OMBLA_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OMBLA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
