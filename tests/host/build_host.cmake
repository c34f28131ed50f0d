# Configures and builds the mingw-w64 projects of the host tests
# (tests/host/win, which adds src/host): the fixture `wine.build` runs
#   cmake -DSOURCE=<tests/host/win> -DBINARY=<dir> -DTOOLCHAIN=<file> -P build_host.cmake
foreach(var SOURCE BINARY TOOLCHAIN)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_host.cmake needs -D${var}=...")
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja --toolchain ${TOOLCHAIN}
          -DCMAKE_BUILD_TYPE=Release
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} COMMAND_ERROR_IS_FATAL ANY)
