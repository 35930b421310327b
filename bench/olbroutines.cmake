# The Online Bible routines benchmark (bin/olbroutines_bench); not run by ctest.
set(olb_bench_dir ${CMAKE_BINARY_DIR}/olb-bench-db)
file(MAKE_DIRECTORY ${olb_bench_dir})
add_executable(olbroutines_bench ${CMAKE_CURRENT_LIST_DIR}/olbroutines_bench.cc)
target_link_libraries(olbroutines_bench PRIVATE olbroutines dbwriter)
target_compile_definitions(olbroutines_bench PRIVATE
  VP_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VP_BENCH_DIR="${olb_bench_dir}")
