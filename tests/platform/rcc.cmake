# The resource compiler: a script with every form it reads is compiled into
# test_platform (resources_test.cpp reads it back through FindResourceW), and
# each script it must refuse is its own ctest entry. test_platform also holds
# the executable's real resource table and reads frames back from PNG files.
if(NOT TARGET test_platform)
  return()
endif()

set(RCC_FIXTURES ${CMAKE_CURRENT_SOURCE_DIR}/rcc)
set(RCC_GOOD ${CMAKE_CURRENT_BINARY_DIR}/rcc_good.cpp)
add_custom_command(
  OUTPUT ${RCC_GOOD}
  COMMAND rcc -I ${RCC_FIXTURES}/include --symbol kRccGoodFixture --depfile ${RCC_GOOD}.d
          ${RCC_FIXTURES}/good.rc ${RCC_GOOD}
  DEPENDS rcc ${RCC_FIXTURES}/good.rc
  DEPFILE ${RCC_GOOD}.d
  VERBATIM)
target_sources(test_platform PRIVATE ${RCC_GOOD})
target_compile_definitions(test_platform PRIVATE
                           TIPSOGRAPH_RCC_FIXTURES="${RCC_FIXTURES}")
target_link_libraries(test_platform PRIVATE tipsograph_resources PNG::PNG)

# name | line the error is reported at | what the message says
set(RCC_REFUSED
    "missing_file|3|cannot read 'nope.gif'"
    "preprocessor|1|preprocessor lines are not supported"
    "no_file|2|expected 'id TYPE \"file\"'"
    "id|1|not a number from 1 to 65535"
    "duplicate|2|defined twice"
    "comment|2|unterminated comment"
    "string|1|unterminated string"
    "not_icon|2|is not an icon file"
    "flag|1|unexpected 'LOUD'"
    "control|2|the file name holds a control character"
    "control_escaped|3|the file name holds a control character"
    "backslash|2|the file name ends in a backslash")
foreach(case ${RCC_REFUSED})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 line)
  list(GET case 2 message)
  string(REGEX REPLACE "([][.*+?^$()])" "\\\\\\1" message "${message}")
  add_test(NAME rcc_refuses_${name}
           COMMAND ${CMAKE_COMMAND} -DRCC=$<TARGET_FILE:rcc>
                   -DSCRIPT=${RCC_FIXTURES}/bad_${name}.rc
                   -DOUT=${CMAKE_CURRENT_BINARY_DIR}/rcc_refuses_${name}
                   "-DEXPECT=bad_${name}\\.rc:${line}: error: .*${message}"
                   -P ${RCC_FIXTURES}/expect_failure.cmake)
endforeach()

# Names that are not plain ASCII reach the generated comments escaped.
add_test(NAME rcc_escapes_comments
         COMMAND ${CMAKE_COMMAND} -DRCC=$<TARGET_FILE:rcc>
                 -DOUT=${CMAKE_CURRENT_BINARY_DIR}/rcc_escapes
                 -P ${RCC_FIXTURES}/escapes.cmake)
