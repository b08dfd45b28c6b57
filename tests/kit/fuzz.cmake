# The GIF resource loader under libFuzzer: clang only, in a tree of its own
# (make test-fuzz), with the kit instrumented for coverage.
option(TIPSOGRAPH_FUZZ "Build the fuzz targets (clang, -fsanitize=fuzzer)" OFF)
if(TIPSOGRAPH_FUZZ)
  target_compile_options(kit PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(fuzz_gif ${CMAKE_CURRENT_LIST_DIR}/fuzz_gif.cpp)
  target_include_directories(fuzz_gif PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(fuzz_gif PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_gif PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_gif PRIVATE kit platform_device GIF::GIF)

  add_executable(fuzz_gif_seeds ${CMAKE_CURRENT_LIST_DIR}/fuzz_gif_seeds.cpp)
  target_include_directories(fuzz_gif_seeds PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(fuzz_gif_seeds PRIVATE kit platform_device GIF::GIF GTest::gtest)
endif()
