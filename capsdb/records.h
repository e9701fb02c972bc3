// The tagged records handed to the caller: building them from the object's answers and
// releasing them by tag. Every record and string comes from one allocator and is zero-filled;
// a build that fails part-way releases what it linked so far and rethrows.
#ifndef CAPSDB_RECORDS_H_
#define CAPSDB_RECORDS_H_

#include <string>
#include <vector>

#include "capsdb/capsdb.h"
#include "capsdb/items/item_types.h"

namespace capsdb {

// A new zero-terminated copy; throws AllocationError when memory runs out.
CDB_WCHAR* AllocateText(const std::u16string& text);
void FreeText(CDB_WCHAR* text);

// Each returns null for an empty sequence.
CDB_NameRecord* BuildNameList(const std::vector<std::u16string>& names);
CDB_ItemRecord* BuildItemRecord(const ItemDescription& description);
// Null when the information names no item.
CDB_StaticInfoRecord* BuildStaticInfoRecord(const StaticInfo& info);
CDB_DataItemRecord* BuildDataItemList(const std::vector<DataItem>& items);

// Builds a "NAME" chain and, when memory runs out, keeps the records linked so far.
CDB_NameRecord* BuildNameListKeepingPartial(const std::vector<std::u16string>& names);

// Frees a "NAME", "ITEM", "ITIN" or "DTIT" list; anything else is left alone.
void ReleaseList(void* list);

// Makes the nth allocation from now (1-based) fail; 0 turns the failure off. Per thread.
void FailAllocationAfterForTesting(int n);

}  // namespace capsdb

#endif  // CAPSDB_RECORDS_H_
