# Compares the dynamic symbols a stand-in defines with one X-macro list of companion.h.
file(READ ${HEADER} header)
string(REGEX MATCH "#define ${LIST}\\(X\\)[^\n]*\n([ \t]*X\\([A-Za-z0-9_]+\\)[ \t\\\\]*\n)+" block
       "${header}")
if(NOT block)
  message(FATAL_ERROR "no ${LIST} in ${HEADER}")
endif()
string(REGEX MATCHALL "X\\([A-Za-z0-9_]+\\)" calls "${block}")
set(expected "")
foreach(call IN LISTS calls)
  string(REGEX REPLACE "X\\(([A-Za-z0-9_]+)\\)" "\\1" name "${call}")
  list(APPEND expected ${name})
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/exports_match.cmake)
