# The Windows release (included by packaging.cmake on Windows): a version
# resource in every program, the installer (NSIS, built with Debian's
# makensis) and the .zip. Both hold the programs in bin\, and LICENSE.txt,
# README.md and QUICKSTART.txt (plain text with CR LF) at the top.

# One resource per program of the list, from cmake/windows/version.rc.in.
foreach(vp_program IN LISTS VP_BUILT_PROGRAMS)
  set(vp_description "${VP_DESCRIPTION_${vp_program}}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/version.rc.in ${CMAKE_BINARY_DIR}/version/${vp_program}.rc @ONLY)
  target_sources(${vp_program} PRIVATE ${CMAKE_BINARY_DIR}/version/${vp_program}.rc)
endforeach()

# Text files for Notepad and the console: CR LF line ends.
function(vp_windows_text source target)
  file(READ ${source} text)
  string(CONFIGURE "${text}" text @ONLY)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${target} "${text}")
endfunction()
vp_windows_text(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/release/LICENSE.txt)
vp_windows_text(${CMAKE_CURRENT_LIST_DIR}/windows/quick-start.txt ${CMAKE_BINARY_DIR}/release/QUICKSTART.txt)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/release/LICENSE.txt
              ${CMAKE_BINARY_DIR}/release/QUICKSTART.txt
        DESTINATION . COMPONENT programs)
# The installer's helper for PATH, outside bin\ so that it is not on PATH.
install(TARGETS vp_search_path RUNTIME DESTINATION . COMPONENT programs)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_FILE_NAME vellumprep-${PROJECT_VERSION}-windows-x86_64)
# The programs only: the library and headers are for Linux builds.
set(CPACK_COMPONENTS_ALL programs)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_BINARY_DIR}/release/LICENSE.txt)
set(CPACK_PACKAGE_INSTALL_DIRECTORY vellumprep)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY vellumprep)
set(CPACK_NSIS_PACKAGE_NAME "vellumprep ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "vellumprep ${PROJECT_VERSION}")
# The template of cmake/windows/ is found before CPack's own.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/windows)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MODIFY_PATH ON)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
set(CPACK_NSIS_CONTACT "maintainers@vellumprep.example.org")
set(CPACK_NSIS_URL_INFO_ABOUT "https://vellumprep.example.org/")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
