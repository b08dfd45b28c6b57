# nm of the shipped programs: none of the testing library's code is in them.
add_test(NAME shipped_programs_carry_no_test_code
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/seams_absent.sh
                 "$<JOIN:$<TARGET_OBJECTS:platform_testing>,:>" $<TARGET_FILE:platform>
                 $<TARGET_FILE:tipsograph>
                 $<TARGET_FILE:tipsograph-report>)
