# The reference models: plain, slow forms of the word search and the
# verse-text pieces, of the word index build and of the compaction, against
# which the tests, the benchmarks and the fuzz targets judge the shipped
# code. One library, built once, for all three. The compaction model reports
# through GoogleTest, so the models come with the test suite or the fuzz
# targets.
if(VP_TESTS OR VP_FUZZ)
  find_package(GTest REQUIRED)
  add_library(reference_models STATIC
    ${CMAKE_SOURCE_DIR}/tests/olbroutines/literal_search.cc
    ${CMAKE_SOURCE_DIR}/tests/wordindex/literal_build.cc
    ${CMAKE_SOURCE_DIR}/tests/compactor/compaction_model.cc
    ${CMAKE_SOURCE_DIR}/tests/support/pair_writer.cc)
  target_link_libraries(reference_models PUBLIC olbroutines recordpair platform GTest::gtest)
endif()
