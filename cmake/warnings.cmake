# Warning flags in one place: every target of ours gets them. With GCC (native
# and MinGW-w64, the toolchains the tests use) warnings are errors.
function(tolvank_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /utf-8 /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wshadow -Wnon-virtual-dtor)
  endif()
endfunction()
