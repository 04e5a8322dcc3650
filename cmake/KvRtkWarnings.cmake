# Warnings of every library and program of the project (not of a consumer).
add_compile_options(-Wall -Wextra)
if(KVRTK_EXTRA_WARNINGS)
  # Shadowed names and value-changing conversions. Clang's -Wconversion also
  # takes in sign changes between int and size_t, which GCC keeps apart for
  # C++; both compilers here warn about the same conversions.
  add_compile_options(-Wshadow -Wconversion)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-Wno-sign-conversion)
  endif()
endif()
if(KVRTK_WERROR)
  add_compile_options(-Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports impossible overlaps inside std::string concatenation at -O3
    # (a known false positive); it stays a warning, not an error.
    add_compile_options(-Wno-error=restrict)
  endif()
endif()
