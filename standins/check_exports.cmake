# Compares the dynamic symbols a stand-in defines with one X-macro list of companion.h.
file(READ ${HEADER} header)
string(REGEX MATCH "#define ${LIST}\\(X\\)[^\n]*\n([ \t]*X\\([A-Za-z0-9_]+\\)[ \t\\\\]*\n)+" block
       "${header}")
if(NOT block)
  message(FATAL_ERROR "no ${LIST} in ${HEADER}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/regex_captures.cmake)
regex_captures(expected "${block}" "X\\(([A-Za-z0-9_]+)\\)")
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/exports_match.cmake)
