# tallygen benchmark: the shipped build against the reference build that
# filters every verse of every list, and against a floor that only reads and
# decodes every verse once; on the KJV and on a synthetic text of long
# verses. Run: build/bin/tallygen_bench [kjv.tsv]
if(TARGET reference_models)
  add_executable(tallygen_bench
    ${CMAKE_CURRENT_LIST_DIR}/tallygen_bench.cc
    ${CMAKE_SOURCE_DIR}/tests/support/temp_dir.cc)
  target_link_libraries(tallygen_bench PRIVATE wordindex reference_models olbroutines dbwriter)
  target_compile_definitions(tallygen_bench PRIVATE VP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
