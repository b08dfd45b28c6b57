# Two starts of the real executable close together in Xvfb: one window.
# The X and SDL libraries are not built with our sanitizers, so the desktop
# runs belong to the plain build.
find_package(X11)
if(NOT TIPSOGRAPH_SANITIZE AND X11_FOUND)
  add_test(NAME e2e_instance
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/instance_e2e.sh $<TARGET_FILE:tipsograph>)
  set_tests_properties(e2e_instance PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
