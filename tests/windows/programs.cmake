# What the Windows tests run beside the program under Wine, built in the
# Windows tree (win/CMakeLists.txt includes this file).
add_executable(windows_probe ${CMAKE_CURRENT_LIST_DIR}/probe.cpp)
target_compile_options(windows_probe PRIVATE -municode)
target_link_options(windows_probe PRIVATE -municode)
target_link_libraries(windows_probe PRIVATE ole32 uuid)
set_target_properties(windows_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The header set's desktop calls, called as the program calls them.
add_executable(windows_desktop_test ${CMAKE_CURRENT_LIST_DIR}/desktop_test.cpp ${DESKTOP_SOURCES})
target_link_libraries(windows_desktop_test PRIVATE platform)
target_compile_options(windows_desktop_test PRIVATE -municode)
set_target_properties(windows_desktop_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                      ${CMAKE_BINARY_DIR})

# The kit's GDI output in a window of its own.
add_executable(windows_gdi_output_test ${CMAKE_CURRENT_LIST_DIR}/gdi_output_test.cpp
                                       ${DESKTOP_SOURCES})
target_link_libraries(windows_gdi_output_test PRIVATE kit platform)
target_compile_options(windows_gdi_output_test PRIVATE -municode)
set_target_properties(windows_gdi_output_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                         ${CMAKE_BINARY_DIR})
