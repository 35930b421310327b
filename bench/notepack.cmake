# NOTEPACK benchmark: a generator of heavily edited verse-keyed pairs from the
# KJV text; bench/notepack_bench.sh times the compactor on them.
add_executable(notepack_pairgen
  ${CMAKE_CURRENT_SOURCE_DIR}/notepack_pairgen.cc
  ${CMAKE_SOURCE_DIR}/tests/support/pair_writer.cc)
target_include_directories(notepack_pairgen PRIVATE ${PROJECT_SOURCE_DIR})
