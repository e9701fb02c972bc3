# regex_captures(OUT TEXT PATTERN): the first group of PATTERN in each of its matches in TEXT, as a
# list, for the checks that read names out of tool output or headers.
function(regex_captures out text pattern)
  string(REGEX MATCHALL "${pattern}" matches "${text}")
  set(values "")
  foreach(match IN LISTS matches)
    string(REGEX REPLACE "${pattern}" "\\1" value "${match}")
    list(APPEND values "${value}")
  endforeach()
  set(${out} "${values}" PARENT_SCOPE)
endfunction()
