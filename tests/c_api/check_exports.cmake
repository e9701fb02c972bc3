# Lists the dynamic symbols a module defines and compares them with the eighteen CDB_ functions,
# each bound to the library's symbol version.
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[ \t][TtWwDdBbRr] [^\n]+" entries "${symbols}")
set(found "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^[ \t][A-Za-z] " "" name "${entry}")
  list(APPEND found ${name})
endforeach()
list(SORT found)
set(expected CDB_CreateObject CDB_DoUpdateNow CDB_GetAttributeNameList CDB_GetDataItemList
    CDB_GetExtendDLLFileNameList CDB_GetFeatureNameList CDB_GetItem CDB_GetItemCurrentValue
    CDB_GetItemStaticInfo CDB_GetModelName CDB_GetOptionNameList CDB_ReleaseList
    CDB_ReleaseObject CDB_ReleaseStream CDB_ResetItemCurrentValue CDB_ResetMultiItemCurrentValue
    CDB_SetItemCurrentValue CDB_SetMultiItemCurrentValue)
list(TRANSFORM expected APPEND "@@CAPSDB_1")
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ.\n expected: ${expected}\n found: ${found}")
endif()
message(STATUS "exports ok: ${found}")
