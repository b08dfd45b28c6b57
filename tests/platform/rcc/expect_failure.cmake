# Runs rcc on a script that must be refused: a nonzero exit, the expected
# message on stderr, and no output file left behind.
#   cmake -DRCC=... -DSCRIPT=... -DOUT=... -DEXPECT=regex -P expect_failure.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${RCC} ${SCRIPT} ${OUT}/out.cpp RESULT_VARIABLE result
                ERROR_VARIABLE stderr OUTPUT_VARIABLE stdout)
if(result EQUAL 0)
  message(FATAL_ERROR "rcc accepted ${SCRIPT}")
endif()
if(NOT stderr MATCHES "${EXPECT}")
  message(FATAL_ERROR "rcc said:\n${stderr}\nexpected to match: ${EXPECT}")
endif()
file(GLOB left ${OUT}/*)
if(left)
  message(FATAL_ERROR "rcc left files behind: ${left}")
endif()
file(REMOVE_RECURSE ${OUT})
