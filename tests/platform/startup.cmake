# The executable's command line, answered by the start-up code before the
# device starts (startup_test.sh).
add_test(NAME startup_command_line
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/startup_test.sh $<TARGET_FILE:tipsograph>
                 ${PROJECT_VERSION})
set_tests_properties(startup_command_line PROPERTIES TIMEOUT 300)
