# The program of the registry's commit tests: it saves a drink log the way
# the program's exit does, so a test can interrupt that save.
add_executable(registry_helper ${CMAKE_CURRENT_SOURCE_DIR}/helpers/registry_helper.cpp)
target_link_libraries(registry_helper PRIVATE platform_tools)
add_dependencies(test_platform registry_helper)
target_compile_definitions(test_platform PRIVATE
                           TIPSOGRAPH_REGISTRY_HELPER="$<TARGET_FILE:registry_helper>")
