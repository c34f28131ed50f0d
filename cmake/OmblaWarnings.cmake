# One place for the warning set, so every target of ours is held to it
# and third-party headers (Qt, QCoro) stay out of it as system includes.
function(ombla_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()
