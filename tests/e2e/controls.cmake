# The controls of the real executable tapped in Xvfb, checked in the drink
# log it saves. The desktop libraries are not built with our sanitizers, so
# this belongs to the plain build.
find_package(X11)
if(NOT TIPSOGRAPH_SANITIZE AND X11_FOUND)
  add_test(NAME e2e_controls
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/controls_e2e.sh $<TARGET_FILE:tipsograph>
                   $<TARGET_FILE:sdl_host_close>)
  set_tests_properties(e2e_controls PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
