# What the real executable shows in Xvfb, checked in its screenshots. The
# desktop libraries are not built with our sanitizers, so this belongs to
# the plain build.
find_package(X11)
if(NOT TIPSOGRAPH_SANITIZE AND X11_FOUND)
  add_test(NAME e2e_render
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/render_e2e.sh $<TARGET_FILE:tipsograph>
                   $<TARGET_FILE:sdl_host_close>)
  set_tests_properties(e2e_render PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
