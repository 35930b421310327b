# modconv benchmark: a generator of full-size module trees; the timing itself
# is bench/modconv_bench.sh.
add_executable(modconv_bench_generate
  ${CMAKE_CURRENT_LIST_DIR}/modconv_generate.cc
  ${CMAKE_SOURCE_DIR}/tests/support/v6_module_writer.cc
  ${CMAKE_SOURCE_DIR}/tests/support/temp_dir.cc)
target_include_directories(modconv_bench_generate PRIVATE ${PROJECT_SOURCE_DIR})
