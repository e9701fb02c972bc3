# Lists the dynamic symbols a module defines and compares them with the eighteen CDB_ functions,
# each bound to the library's symbol version.
set(expected CDB_CreateObject CDB_DoUpdateNow CDB_GetAttributeNameList CDB_GetDataItemList
    CDB_GetExtendDLLFileNameList CDB_GetFeatureNameList CDB_GetItem CDB_GetItemCurrentValue
    CDB_GetItemStaticInfo CDB_GetModelName CDB_GetOptionNameList CDB_ReleaseList
    CDB_ReleaseObject CDB_ReleaseStream CDB_ResetItemCurrentValue CDB_ResetMultiItemCurrentValue
    CDB_SetItemCurrentValue CDB_SetMultiItemCurrentValue)
list(TRANSFORM expected APPEND "@@CAPSDB_1")
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/exports_match.cmake)
