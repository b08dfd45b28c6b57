# The committed artwork must be exactly what tools/artgen makes: a change to
# the generator comes with its regenerated files, and nobody edits the
# images by hand. Included by this folder's CMakeLists.txt to add the ctest
# entry; run with -P by that entry to do the comparison.
if(CMAKE_SCRIPT_MODE_FILE)
  file(REMOVE_RECURSE "${OUT}")
  file(MAKE_DIRECTORY "${OUT}")
  execute_process(COMMAND "${ARTGEN}" "${OUT}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "artgen failed: ${status}")
  endif()
  set(stale "")
  foreach(name background.gif sprites.gif font.gif Tipsograph.ico)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${name}"
                            "${RESOURCES}/${name}" RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      list(APPEND stale ${name})
    endif()
  endforeach()
  if(stale)
    message(FATAL_ERROR "resources/ differs from what artgen makes: ${stale}\n"
                        "Regenerate with: artgen resources")
  endif()
  return()
endif()

if(TARGET artgen)
  add_test(NAME artwork_matches_generator
           COMMAND ${CMAKE_COMMAND} -DARTGEN=$<TARGET_FILE:artgen>
                   -DRESOURCES=${PROJECT_SOURCE_DIR}/resources
                   -DOUT=${CMAKE_CURRENT_BINARY_DIR}/artwork_generated
                   -P ${CMAKE_CURRENT_LIST_FILE})
endif()
