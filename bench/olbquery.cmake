# olbquery benchmark: whole olbquery processes on the KJV beside the literal
# reference algorithms (in process) and beside a process that only opens the
# database. Run: build/bin/olbquery_bench [kjv.tsv] [runs]
# It starts the processes with posix_spawn, so it is built on POSIX systems.
if(TARGET olbquery AND TARGET reference_models AND NOT WIN32)
  add_executable(olbquery_bench
    ${CMAKE_CURRENT_LIST_DIR}/olbquery_bench.cc
    ${CMAKE_SOURCE_DIR}/tests/support/temp_dir.cc)
  target_link_libraries(olbquery_bench PRIVATE wordindex reference_models olbroutines dbwriter)
  target_compile_definitions(olbquery_bench PRIVATE
    VP_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VP_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  add_dependencies(olbquery_bench olbquery)
endif()
