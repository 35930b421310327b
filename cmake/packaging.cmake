# Installation and release packages.
#
# `cmake --install build --prefix DIR` puts the programs of VP_PROGRAMS in
# DIR/bin with their manual pages in DIR/share/man/man1, the Online Bible
# routines library in DIR/lib with its headers under DIR/include/vellumprep
# (compile with -I DIR/include/vellumprep), and the README, the copyright
# (with the licence) and the changelog in the documentation directory.
# Two install components: "programs" (the programs, their pages and the
# documents) and "dev" (library and headers).
# `cpack` (run in the build directory) makes the packages vellumprep and
# vellumprep-dev (.deb) on Linux, and on Windows an installer (NSIS) and a
# .zip of the programs.
include(GNUInstallDirs)

install(TARGETS ${VP_BUILT_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(TARGETS olbroutines platform ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
file(GLOB vp_library_headers ${CMAKE_SOURCE_DIR}/olbroutines/*.h)
file(GLOB vp_platform_headers ${CMAKE_SOURCE_DIR}/platform/*.h)
# The headers of one system's implementation are the platform's own.
list(FILTER vp_platform_headers EXCLUDE REGEX "/(posix|windows)_[^/]*\\.h$")
install(FILES ${vp_library_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vellumprep/olbroutines COMPONENT dev)
install(FILES ${vp_platform_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vellumprep/platform COMPONENT dev)

set(CPACK_PACKAGE_NAME vellumprep)
set(CPACK_PACKAGE_VENDOR "The vellumprep authors")
set(vp_summary "Word index builder, module converter and compactor for Vellumkeep data")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL programs dev)
set(CPACK_COMPONENT_PROGRAMS_DISPLAY_NAME "Programs")
set(CPACK_COMPONENT_DEV_DISPLAY_NAME "Library and headers")

if(WIN32)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${vp_summary}")
  include(${CMAKE_CURRENT_LIST_DIR}/windows_release.cmake)
else()
  # The manual pages, compressed as Debian wants them (gzip -9, no name or
  # time stamp in the header); a program whose page is not written yet has
  # none.
  set(vp_man_pages)
  foreach(program IN LISTS VP_BUILT_PROGRAMS)
    set(page ${CMAKE_SOURCE_DIR}/man/${program}.1)
    if(EXISTS ${page})
      set(packed ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
      add_custom_command(OUTPUT ${packed}
                         COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                         COMMAND gzip -9 -n -c ${page} > ${packed}
                         DEPENDS ${page} VERBATIM)
      list(APPEND vp_man_pages ${packed})
    else()
      message(STATUS "${program}: no manual page in man/ yet")
    endif()
  endforeach()
  set(vp_changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
  add_custom_command(OUTPUT ${vp_changelog}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
                     COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/cmake/debian/changelog > ${vp_changelog}
                     DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog VERBATIM)
  add_custom_target(release_documents ALL DEPENDS ${vp_man_pages} ${vp_changelog})
  install(FILES ${vp_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)

  # Each package has its own documentation directory with the copyright
  # (machine-readable, with the licence, which is therefore not installed
  # again) and the changelog.
  set(vp_debian_docs ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${vp_changelog})
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${vp_debian_docs} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vellumprep
          COMPONENT programs)
  install(FILES ${vp_debian_docs} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vellumprep-dev COMPONENT dev)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vellumprep maintainers <maintainers@vellumprep.example.org>")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vellumprep.example.org/")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends from the shared libraries the programs use (dpkg-shlibdeps).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME vellumprep)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
  # The summary is the first line of each description (a package-wide
  # summary would be put before both).
  set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
      "${vp_summary}
Command-line tools that prepare data for the Vellumkeep Bible-study
program from the files of the Online Bible: tallygen writes the word and
verse-map files of an Online Bible database, modconv converts an Online
Bible V6 text module (lexicons, notes, topics) into a record-file pair,
and notepack compacts modified record-file pairs. olbmake builds a
database from a TSV of verses and olbquery reads and searches one.")
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME vellumprep-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_DESCRIPTION
      "Online Bible routines library for Vellumkeep data tools (development)
The static library and headers of the Online Bible routines under the
vellumprep programs: opening an Online Bible database, decoding its word
dictionary, verse lists and verse text, and searching it (word patterns,
verse bitmaps, cross references), with the platform layer they use.")
endif()
include(CPack)
