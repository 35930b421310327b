# The Windows release: a version resource in every program, and the .zip.
# (Included by packaging.cmake on Windows.)
install(FILES ${vp_doc_files} DESTINATION . COMPONENT programs)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME vellumprep-${PROJECT_VERSION}-windows-x86_64)
