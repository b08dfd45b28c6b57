# The SDL2 device screen in a real X server: title, icon, what was
# presented, and clicks landing on the panel pixel under the pointer at
# scales 1, 2 and 3 (sdl_host.sh). Skipped where Xvfb or xdotool is missing.
find_package(X11)
if(NOT X11_FOUND)
  return()
endif()
add_executable(sdl_host_probe ${CMAKE_CURRENT_LIST_DIR}/sdl_host_probe.cpp)
target_link_libraries(sdl_host_probe PRIVATE platform_device Threads::Threads)
add_executable(sdl_host_close ${CMAKE_CURRENT_LIST_DIR}/sdl_host_close.cpp)
target_link_libraries(sdl_host_close PRIVATE X11::X11)
add_test(NAME e2e_sdl_host
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/sdl_host.sh $<TARGET_FILE:sdl_host_probe>
                 $<TARGET_FILE:sdl_host_close>)
set_tests_properties(e2e_sdl_host PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
