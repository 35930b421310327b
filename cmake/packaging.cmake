# Installation and release packages.
#
# `cmake --install build --prefix DIR` puts the programs in DIR/bin, the
# Online Bible routines library in DIR/lib with its headers under
# DIR/include/vellumprep (compile with -I DIR/include/vellumprep),
# and the README in the documentation directory. `cpack` (run in the build
# directory) makes a .deb on Linux and a .zip on Windows.
include(GNUInstallDirs)

set(vp_programs tallygen modconv notepack makedb olbquery pairview)
install(TARGETS ${vp_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS olbroutines platform ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
file(GLOB vp_library_headers ${CMAKE_SOURCE_DIR}/olbroutines/*.h)
file(GLOB vp_platform_headers ${CMAKE_SOURCE_DIR}/platform/*.h)
# The headers of one system's implementation are the platform's own.
list(FILTER vp_platform_headers EXCLUDE REGEX "/(posix|windows)_[^/]*\\.h$")
install(FILES ${vp_library_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vellumprep/olbroutines)
install(FILES ${vp_platform_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vellumprep/platform)

set(CPACK_PACKAGE_NAME vellumprep)
set(CPACK_PACKAGE_VENDOR "The Vellumkeep data preparation tools")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Word index builder, module converter and compactor for Vellumkeep data")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
if(WIN32)
  # The zip holds the programs and the README at its top level.
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vellumprep-${PROJECT_VERSION}-windows-x86_64)
else()
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vellumkeep data tools maintainers")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()
include(CPack)
