# One place for the warning set, so every target of ours is held to it
# and third-party headers (Qt, QCoro) stay out of it as system includes.
function(ombla_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(OMBLA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a unity batch every source is an included file, and GCC then warns
    # on each file-local type used inside another of that file's types.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
