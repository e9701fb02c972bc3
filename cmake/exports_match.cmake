# Fails unless the dynamic symbols that LIBRARY defines are exactly the list `expected`.
# Included by the export checks, which set `expected` first (names with any @@VERSION suffix).
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/regex_captures.cmake)
regex_captures(found "${symbols}" "[ \t][TtWwDdBbRrVvu] ([^\n]+)")
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ.\n expected: ${expected}\n found: ${found}")
endif()
message(STATUS "exports ok: ${found}")
