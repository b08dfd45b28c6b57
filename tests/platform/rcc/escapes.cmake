# Runs rcc on a script whose own name and whose file names hold bytes that
# must not reach the generated source raw: a backslash at the end of the
# script's name, a backslash inside a file name, and UTF-8. The
# comments that name them must hold printable ASCII only, none ending in a
# backslash, and name them escaped.
#   cmake -DRCC=... -DOUT=... -P escapes.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(WRITE "${OUT}/mid\\dle.bin" "a")
file(WRITE "${OUT}/grüße.bin" "b")
file(WRITE "${OUT}/script\\"
     "1 RCDATA \"mid\\\\dle.bin\"\n2 RCDATA \"grüße.bin\"\n")
execute_process(COMMAND ${RCC} "${OUT}/script\\" ${OUT}/out.cpp RESULT_VARIABLE result
                ERROR_VARIABLE stderr)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "rcc refused the script: ${stderr}")
endif()
file(READ ${OUT}/out.cpp text)
# the whole source: printable ASCII and line breaks, no line spliced
string(REGEX MATCH "[^\n -~]" raw "${text}")
string(FIND "${text}" "\\\n" spliced)
if(raw OR NOT spliced EQUAL -1)
  message(FATAL_ERROR "raw bytes or a spliced line in the generated source:\n${text}")
endif()
foreach(line "// Made by rcc from script\\x5C; do not edit.\n" "\n// mid\\x5Cdle.bin\n"
        "\n// gr\\xC3\\xBC\\xC3\\x9Fe.bin\n")
  string(FIND "${text}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "no comment '${line}' in:\n${text}")
  endif()
endforeach()
file(REMOVE_RECURSE ${OUT})
