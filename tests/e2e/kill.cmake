# The real executable in Xvfb, killed after its taps: the drinks are kept.
# The X and SDL libraries are not built with our sanitizers, so the desktop
# runs belong to the plain build.
find_package(X11)
if(NOT TIPSOGRAPH_SANITIZE AND X11_FOUND)
  add_test(NAME e2e_kill
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/kill_e2e.sh $<TARGET_FILE:tipsograph>
                   $<TARGET_FILE:sdl_host_close>)
  set_tests_properties(e2e_kill PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
