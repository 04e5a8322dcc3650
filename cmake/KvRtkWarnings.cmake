# Warnings of every library and program of the project (not of a consumer).
add_compile_options(-Wall -Wextra)
if(KVRTK_EXTRA_WARNINGS)
  add_compile_options(-Wshadow -Wconversion)
endif()
if(KVRTK_WERROR)
  add_compile_options(-Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports impossible overlaps inside std::string concatenation at -O3
    # (a known false positive); it stays a warning, not an error.
    add_compile_options(-Wno-error=restrict)
  endif()
endif()
