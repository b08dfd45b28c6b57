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

# What Windows shows of an executable: its version strings and icons.
add_executable(windows_file_info ${CMAKE_CURRENT_LIST_DIR}/file_info.cpp)
target_compile_options(windows_file_info PRIVATE -municode)
target_link_options(windows_file_info PRIVATE -municode)
target_link_libraries(windows_file_info PRIVATE version)
set_target_properties(windows_file_info PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# A Tipsograph window that will not close, for the installer's tests.
add_executable(windows_stubborn_window ${CMAKE_CURRENT_LIST_DIR}/stubborn_window.cpp)
target_compile_options(windows_stubborn_window PRIVATE -municode)
target_link_options(windows_stubborn_window PRIVATE -municode -mwindows)
set_target_properties(windows_stubborn_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                         ${CMAKE_BINARY_DIR})

# A file held open against deletion, for the uninstaller's tests.
add_executable(windows_hold_file ${CMAKE_CURRENT_LIST_DIR}/hold_file.cpp)
target_compile_options(windows_hold_file PRIVATE -municode)
target_link_options(windows_hold_file PRIVATE -municode)
set_target_properties(windows_hold_file PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
