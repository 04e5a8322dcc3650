# What every shared library of the project has in common: sources gathered per
# folder, the include forms of the build tree and of an installation, the
# library version, symbol visibility and the run path to its siblings.

# Collects the C++ sources of one folder; new files are picked up without editing lists.
function(kvrtk_sources out dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT _srcs)
    # A folder without sources yet still yields a library.
    set(_stub ${CMAKE_BINARY_DIR}/stubs/${dir}_empty.cpp)
    string(REPLACE "/" "_" _name "${dir}")
    file(WRITE ${_stub} "namespace { [[maybe_unused]] int kv_${_name}_empty; }\n")
    set(_srcs ${_stub})
  endif()
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# Generated headers live in the build tree's include/kvrtk/, next to a link
# that shows the platform folder under the name an installation gives it
# (kvrtk/platform/mfc/..., kvrtk/platform/base/...), so that sources, tests and
# applications use one include form.
set(KVRTK_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${KVRTK_GENERATED_INCLUDE}/kvrtk)
if(NOT EXISTS ${KVRTK_GENERATED_INCLUDE}/kvrtk/platform)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform ${KVRTK_GENERATED_INCLUDE}/kvrtk/platform SYMBOLIC)
endif()
configure_file(${CMAKE_SOURCE_DIR}/include/kvrtk/version.h.in ${KVRTK_GENERATED_INCLUDE}/kvrtk/version.h @ONLY)

# Run path of an installed library or program to the installed libraries.
file(RELATIVE_PATH KVRTK_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})

set(KVRTK_HIDE_SYMBOLS OFF)
if(KVRTK_HIDDEN_SYMBOLS)
  if(KVRTK_TESTS OR KVRTK_BENCH OR KVRTK_FUZZ)
    message(STATUS "KvRtk: tests, benchmarks and fuzz targets reach internals; every symbol stays visible")
  else()
    set(KVRTK_HIDE_SYMBOLS ON)
  endif()
endif()

# kvrtk_library(TARGET): the shared library TARGET, already added, becomes KvRtk::TARGET.
function(kvrtk_library target)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${KVRTK_GENERATED_INCLUDE}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  if(KVRTK_SHORT_PLATFORM_INCLUDES)
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/platform>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/kvrtk/platform>)
  endif()
  target_compile_features(${target} PUBLIC cxx_std_20)
  kvrtk_precompile(${target})
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${target}
    INSTALL_RPATH "$ORIGIN")
  if(KVRTK_HIDE_SYMBOLS)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()
