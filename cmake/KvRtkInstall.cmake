# cmake --install: the five shared libraries, their headers under include/kvrtk/
# (the platform headers under include/kvrtk/platform/), the CMake package
# KvRtk with imported targets KvRtk::KvRtk, KvRtk::KvDatum, KvRtk::KvBase,
# KvRtk::KvComm and KvRtk::KvMfc, a pkg-config file, and the kvrtk command with
# its demo data.
include(CMakePackageConfigHelpers)

set(KVRTK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KvRtk)
set(KVRTK_LIBRARIES KvMfc KvBase KvDatum KvComm KvRtk)

install(TARGETS ${KVRTK_LIBRARIES} EXPORT KvRtkTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# Headers: the job library's exported families, the generated ones, and the
# platform headers that they name. Headers private to one library
# (*_internal.h) stay behind.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/kvrtk DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(FILES ${KVRTK_GENERATED_INCLUDE}/kvrtk/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kvrtk)
foreach(dir mfc win datum base comm)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/${dir} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kvrtk/platform
    FILES_MATCHING PATTERN "*.h" PATTERN "*_internal.h" EXCLUDE)
endforeach()

install(EXPORT KvRtkTargets NAMESPACE KvRtk:: DESTINATION ${KVRTK_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/KvRtkConfig.cmake.in
  ${CMAKE_BINARY_DIR}/KvRtkConfig.cmake INSTALL_DESTINATION ${KVRTK_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KvRtkConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/KvRtkConfig.cmake ${CMAKE_BINARY_DIR}/KvRtkConfigVersion.cmake
  DESTINATION ${KVRTK_CMAKE_DIR})

# pkg-config: paths are taken from the file's own place, so the installation
# can be moved (or installed with cmake --install --prefix) as a whole.
file(RELATIVE_PATH KVRTK_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KVRTK_PC_TO_PREFIX "${KVRTK_PC_TO_PREFIX}")
set(KVRTK_PC_CFLAGS "-I\${includedir}")
if(KVRTK_SHORT_PLATFORM_INCLUDES)
  string(APPEND KVRTK_PC_CFLAGS " -I\${includedir}/kvrtk/platform")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/kvrtk.pc.in ${CMAKE_BINARY_DIR}/kvrtk.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kvrtk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
