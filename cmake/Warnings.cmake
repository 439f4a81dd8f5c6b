# Every target of the project gets the same warnings through this interface library.
add_library(salesman_warnings INTERFACE)
target_compile_options(salesman_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wimplicit-fallthrough)
if(SALESMAN_WERROR)
  target_compile_options(salesman_warnings INTERFACE -Werror)
endif()
