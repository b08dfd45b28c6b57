# The real executable's error box in Xvfb: signals close it and the program
# ends the normal way; SIGKILL leaves nothing of the box behind. The desktop
# libraries are not built with our sanitizers, so this belongs to the plain
# build.
find_package(X11)
if(NOT TIPSOGRAPH_SANITIZE AND X11_FOUND)
  add_test(NAME e2e_box COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/box_e2e.sh $<TARGET_FILE:tipsograph>)
  set_tests_properties(e2e_box PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
