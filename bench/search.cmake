# The word search benchmark (bin/search_bench); not run by ctest. It needs
# the reference models (cmake/reference_models.cmake).
if(TARGET reference_models)
  add_executable(search_bench ${CMAKE_CURRENT_LIST_DIR}/search_bench.cc)
  target_link_libraries(search_bench PRIVATE olbroutines reference_models)
endif()
