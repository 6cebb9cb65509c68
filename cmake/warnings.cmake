# Warning flags in one place: every target of ours gets them, warnings are errors.
function(tolvank_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wshadow -Wnon-virtual-dtor)
endfunction()
