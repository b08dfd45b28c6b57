# The version that the start-up code prints: the project's version and,
# when the tree is a git checkout, the commit it was built from (marked
# "modified" when tracked files differ from it). Run with -P at every build;
# OUT is rewritten only when the text changes, so an unchanged commit
# rebuilds nothing.
set(text "${VERSION}")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  # Only a checkout of this tree itself, not one that merely contains it.
  execute_process(COMMAND "${GIT_PROGRAM}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
  endif()
  if(status EQUAL 0 AND top STREQUAL source)
    execute_process(COMMAND "${GIT_PROGRAM}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE commit RESULT_VARIABLE status
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0 AND commit)
      execute_process(COMMAND "${GIT_PROGRAM}" -C "${SOURCE_DIR}" status --porcelain
                              --untracked-files=no
                      OUTPUT_VARIABLE changes RESULT_VARIABLE status ERROR_QUIET)
      if(status EQUAL 0 AND changes)
        set(text "${text} (commit ${commit}, modified)")
      else()
        set(text "${text} (commit ${commit})")
      endif()
    endif()
  endif()
endif()

file(WRITE "${OUT}.new" "// Made by the build; do not edit.\n#define PLATFORM_PROGRAM_VERSION \"${text}\"\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
