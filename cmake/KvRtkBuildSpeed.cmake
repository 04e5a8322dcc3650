# Build speed without changing what is built.
#
# Most of the time a source of this project takes to compile is spent parsing
# the standard library's headers (about 90 % of a typical file at -O0). With
# KVRTK_PCH those headers are parsed once per target into a precompiled header
# that every source of the target is compiled with. Clang only: GCC 12 at -O3
# reports false buffer overflows inside std::string when its headers come
# precompiled (-Wstringop-overflow), so GCC builds parse them as before. The
# installed headers are still compiled on their own by the package check, so
# a missing #include in an installed header is still found there.
#
# With lld installed, programs and shared libraries are linked with it (the
# sanitized test programs link about three times faster than with ld.bfd).

option(KVRTK_PCH "Precompile the standard library headers once per target (clang)" ON)

set(KVRTK_PCH_HEADERS
  <algorithm> <array> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <map> <memory> <optional> <set> <sstream> <string> <string_view> <unordered_map> <utility> <vector>)

if(KVRTK_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The compiler cache can reuse objects built with a precompiled header only
  # when the header carries no time stamp (CCACHE_SLOPPINESS is set by ./run).
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# kvrtk_precompile(TARGET [HEADER...]): TARGET's sources are compiled with the
# standard headers above, and the given ones, precompiled.
function(kvrtk_precompile target)
  if(KVRTK_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_precompile_headers(${target} PRIVATE ${KVRTK_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

find_program(KVRTK_LLD ld.lld)
if(KVRTK_LLD AND NOT KVRTK_NO_LLD)
  add_link_options(-fuse-ld=lld)
endif()
