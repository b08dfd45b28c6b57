# The second program of the single-instance and signal tests.
add_executable(window_helper ${CMAKE_CURRENT_SOURCE_DIR}/helpers/window_helper.cpp)
target_link_libraries(window_helper PRIVATE platform_tools)
# it holds a box up as the SDL host does, with the host's own box scope
target_include_directories(window_helper PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(test_platform window_helper)
target_compile_definitions(test_platform PRIVATE
                           TIPSOGRAPH_WINDOW_HELPER="$<TARGET_FILE:window_helper>")
