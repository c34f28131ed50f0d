# Forwards to the project's toolchain file, so that the relative
# `--toolchain cmake/mingw-w64.cmake` also works with `-S src/host` (CMake
# resolves a relative toolchain path against the build and source folders).
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/mingw-w64.cmake)
