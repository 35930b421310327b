# The word search benchmark (bin/search_bench); not run by ctest. It needs
# the reference forms, which the test tree builds as a library.
if(VP_TESTS)
  add_executable(search_bench ${CMAKE_CURRENT_LIST_DIR}/search_bench.cc)
  target_link_libraries(search_bench PRIVATE olbroutines literal_search)
endif()
