/* Pins the byte layout of every record on 32-bit x86, where callers rely on fixed offsets. */
#include <stddef.h>

#include "capsdb/capsdb.h"

/* The numbers hold only where pointers take 4 bytes. A 64-bit build would widen the pointer fields
   and fail these assertions, so this source has to be compiled for 32-bit x86. */
#define LAYOUT(type, size) _Static_assert(sizeof(type) == (size), #type " size")
#define AT(type, field, offset) \
  _Static_assert(offsetof(type, field) == (offset), #type "." #field " offset")

LAYOUT(CDB_NameRecord, 12);
/* Records that are chained into lists have next at offset 4, so one piece of code can follow any
   of them. A new chained record should keep that place. */
AT(CDB_NameRecord, next, 4);
AT(CDB_NameRecord, name, 8);

LAYOUT(CDB_ItemRecord, 48);
/* This record is handed out singly and has its name at 4, where chained records have next.
   Following it as a list would take the name for a pointer to another record. */
AT(CDB_ItemRecord, name, 4);
AT(CDB_ItemRecord, reservedText, 8);
AT(CDB_ItemRecord, currentValue, 12);
AT(CDB_ItemRecord, defaultValue, 16);
AT(CDB_ItemRecord, constrained, 20);
AT(CDB_ItemRecord, hidden, 24);
AT(CDB_ItemRecord, typeName, 28);
AT(CDB_ItemRecord, typeData, 32);
AT(CDB_ItemRecord, optionCount, 36);
AT(CDB_ItemRecord, locked, 40);
AT(CDB_ItemRecord, reasons, 44);

LAYOUT(CDB_PickRecord, 36);
AT(CDB_PickRecord, next, 4);
AT(CDB_PickRecord, name, 8);
AT(CDB_PickRecord, displayName, 12);
AT(CDB_PickRecord, disabled, 16);
AT(CDB_PickRecord, lockedOut, 20);
AT(CDB_PickRecord, reserved, 24);
AT(CDB_PickRecord, values, 28);
AT(CDB_PickRecord, reasons, 32);

LAYOUT(CDB_RangeRecord, 20);
/* Each of these fields takes 4 bytes after the 4 bytes at the front, which gives 5 * 4 = 20 with
   no padding. */
AT(CDB_RangeRecord, min, 4);
AT(CDB_RangeRecord, max, 8);
AT(CDB_RangeRecord, step, 12);
AT(CDB_RangeRecord, magnification, 16);

LAYOUT(CDB_StringLimitRecord, 24);
AT(CDB_StringLimitRecord, minLength, 4);
AT(CDB_StringLimitRecord, maxLength, 8);
AT(CDB_StringLimitRecord, chartype, 12);
AT(CDB_StringLimitRecord, reservedFlag, 16);
AT(CDB_StringLimitRecord, required, 20);

LAYOUT(CDB_TableLimitRecord, 20);
AT(CDB_TableLimitRecord, text, 4);
AT(CDB_TableLimitRecord, min, 8);
AT(CDB_TableLimitRecord, max, 12);
AT(CDB_TableLimitRecord, flag, 16);

LAYOUT(CDB_DataValueRecord, 12);
AT(CDB_DataValueRecord, next, 4);
AT(CDB_DataValueRecord, value, 8);

LAYOUT(CDB_ReasonRecord, 16);
AT(CDB_ReasonRecord, next, 4);
AT(CDB_ReasonRecord, active, 8);
AT(CDB_ReasonRecord, conditions, 12);

LAYOUT(CDB_ConditionRecord, 20);
AT(CDB_ConditionRecord, next, 4);
AT(CDB_ConditionRecord, name, 8);
AT(CDB_ConditionRecord, op, 12);
AT(CDB_ConditionRecord, value, 16);

LAYOUT(CDB_StaticInfoRecord, 24);
/* As in CDB_ItemRecord, the name is at 4 and there is no link. The chained parts hang from
   dataInfo and options. */
AT(CDB_StaticInfoRecord, name, 4);
AT(CDB_StaticInfoRecord, reservedText, 8);
AT(CDB_StaticInfoRecord, dataInfo, 12);
AT(CDB_StaticInfoRecord, typeName, 16);
AT(CDB_StaticInfoRecord, options, 20);

LAYOUT(CDB_DataInfoRecord, 20);
AT(CDB_DataInfoRecord, next, 4);
AT(CDB_DataInfoRecord, offset, 8);
AT(CDB_DataInfoRecord, type, 12);
AT(CDB_DataInfoRecord, size, 16);

LAYOUT(CDB_OptionInfoRecord, 20);
AT(CDB_OptionInfoRecord, next, 4);
AT(CDB_OptionInfoRecord, name, 8);
AT(CDB_OptionInfoRecord, displayName, 12);
AT(CDB_OptionInfoRecord, values, 16);

LAYOUT(CDB_DataItemRecord, 24);
AT(CDB_DataItemRecord, next, 4);
AT(CDB_DataItemRecord, number, 8);
AT(CDB_DataItemRecord, type, 12);
AT(CDB_DataItemRecord, size, 16);
AT(CDB_DataItemRecord, value, 20);

/* Records a plug-in hands in. */
AT(CDB_PluginItemDefinition, next, 4);
/* For the plug-in item and option records only offsets are asserted and no total size, so fields
   added at the end do not fail here. */
AT(CDB_PluginItemDefinition, name, 8);
AT(CDB_PluginItemDefinition, defaultValue, 16);
AT(CDB_PluginItemDefinition, hidden, 20);
AT(CDB_PluginItemDefinition, priority, 24);
AT(CDB_PluginItemDefinition, typeName, 28);
AT(CDB_PluginItemDefinition, resettable, 32);

/* The fields sit elsewhere than in CDB_ItemRecord: currentValue is at 8 and not 12, typeData at 24
   and not 32. The two must be converted field by field and not cast. */
AT(CDB_PluginItemRecord, currentValue, 8);
AT(CDB_PluginItemRecord, constrained, 12);
AT(CDB_PluginItemRecord, hidden, 16);
AT(CDB_PluginItemRecord, typeName, 20);
AT(CDB_PluginItemRecord, typeData, 24);
AT(CDB_PluginItemRecord, optionCount, 28);
AT(CDB_PluginItemRecord, reasons, 32);

AT(CDB_PluginOptionRecord, next, 4);
AT(CDB_PluginOptionRecord, name, 8);
AT(CDB_PluginOptionRecord, displayName, 12);
AT(CDB_PluginOptionRecord, disabled, 16);
/* Up to disabled at 16 this matches CDB_PickRecord, which then has lockedOut and reserved before
   its values at 28. */
AT(CDB_PluginOptionRecord, values, 20);
AT(CDB_PluginOptionRecord, reasons, 24);

/* The caller's structures: machine words in order. */
LAYOUT(DataStoreCallbacks, 12);
LAYOUT(HostStringCallbacks, 20);
LAYOUT(PluginCallbacks, 12);
AT(CDB_PluginNameNode, next, 4);
LAYOUT(PluginHostOperations, 14 * 4);
/* Offset 24 is the seventh word and 52 the last of the fourteen, so the order of the entries is
   fixed from both ends. */
AT(PluginHostOperations, attach, 24);
AT(PluginHostOperations, releaseRecord, 52);
