/* Pins the companion blocks to their historical 32-bit x86 offsets, and the port API table to
   one 4-byte entry per slot, so a companion library built from the header alone agrees. */
#include <stddef.h>

#include "capsdb/companion.h"

/* The checks happen while compiling: a wrong size or offset stops the build, and the # operator
   puts the type and field names into the message. */
#define LAYOUT(type, size) _Static_assert(sizeof(type) == (size), #type " size")
#define AT(type, field, offset) \
  _Static_assert(offsetof(type, field) == (offset), #type "." #field " offset")

LAYOUT(CDB_DevGeneral, 12);
AT(CDB_DevGeneral, modelName, 0);
AT(CDB_DevGeneral, memoryBytes, 8);

LAYOUT(CDB_DevTrayEntry, 80);
AT(CDB_DevTrayEntry, displayName, 0);
AT(CDB_DevTrayEntry, paperHeightMm, 20);
AT(CDB_DevTrayEntry, paperWidthMm, 24);
AT(CDB_DevTrayEntry, mediaFlag, 60);
AT(CDB_DevTrayEntry, mediaCurrent, 64);
AT(CDB_DevTrayEntry, mediaCustomCurrent, 68);
AT(CDB_DevTrayEntry, paperFlags, 76);

/* This entry agrees with CDB_DevTrayEntry up to paperWidthMm at 24, but its mediaFlag is at 56
   rather than 60. It is also 8 bytes shorter, so neither type can be used to walk an array of the
   other. */
LAYOUT(CDB_DevClientTrayEntry, 72);
AT(CDB_DevClientTrayEntry, displayName, 0);
AT(CDB_DevClientTrayEntry, paperHeightMm, 20);
AT(CDB_DevClientTrayEntry, paperWidthMm, 24);
AT(CDB_DevClientTrayEntry, mediaFlag, 56);
AT(CDB_DevClientTrayEntry, mediaCurrent, 60);
AT(CDB_DevClientTrayEntry, paperFlags, 68);

LAYOUT(CDB_DevTrayList, 8);
AT(CDB_DevTrayList, count, 0);
AT(CDB_DevTrayList, entries, 4);

LAYOUT(CDB_DevCodeList, 8);
AT(CDB_DevCodeList, count, 0);
AT(CDB_DevCodeList, codes, 4);

LAYOUT(CDB_DevPluginEntry, 12);
AT(CDB_DevPluginEntry, name, 0);
AT(CDB_DevPluginEntry, state, 8);

LAYOUT(CDB_DevPluginList, 16);
/* The count is at 8 here, while the other lists in this file have it at 0, so code for one kind of
   list cannot read this one. */
AT(CDB_DevPluginList, count, 8);
AT(CDB_DevPluginList, entries, 12);

LAYOUT(CDB_DevInfo, 48);
AT(CDB_DevInfo, general, 0);
/* Fields between two asserted ones are not named, but a change in their total size still shows,
   because optionCodes would move from 24. */
AT(CDB_DevInfo, trays, 4);
AT(CDB_DevInfo, optionCodes, 24);
AT(CDB_DevInfo, genericOptionCodes, 28);
AT(CDB_DevInfo, colorantCount, 32);
AT(CDB_DevInfo, plugins, 44);

LAYOUT(CDB_DevInterpreterEntry, 12);
AT(CDB_DevInterpreterEntry, name, 8);

LAYOUT(CDB_DevInterpreterList, 8);
AT(CDB_DevInterpreterList, count, 0);
AT(CDB_DevInterpreterList, entries, 4);

LAYOUT(CDB_DevSecurityPrint, 8);
AT(CDB_DevSecurityPrint, state, 4);

LAYOUT(CDB_DevFuncInfo, 40);
AT(CDB_DevFuncInfo, interpreters, 8);
AT(CDB_DevFuncInfo, securityPrint, 36);

LAYOUT(CDB_DevMediaTypeEntry, 28);
AT(CDB_DevMediaTypeEntry, displayName, 0);
AT(CDB_DevMediaTypeEntry, charset, 4);
AT(CDB_DevMediaTypeEntry, baseReference, 12);
AT(CDB_DevMediaTypeEntry, mediaFlag, 16);
AT(CDB_DevMediaTypeEntry, mediaCurrent, 20);
AT(CDB_DevMediaTypeEntry, mediaCustomCurrent, 24);

LAYOUT(CDB_DevMediaTypeList, 8);
AT(CDB_DevMediaTypeList, count, 0);
AT(CDB_DevMediaTypeList, entries, 4);

LAYOUT(CDB_BidiPortApi, CDB_BIDI_PORT_API_ENTRIES * 4);
/* Offsets are written as slot number times 4, so closePort is slot 3 at byte 12 and lastError is
   slot 13 at byte 52. Inserting a slot before these would break callers that index the table. */
AT(CDB_BidiPortApi, closePort, 3 * 4);
AT(CDB_BidiPortApi, queryGroup, 4 * 4);
AT(CDB_BidiPortApi, readText, 6 * 4);
AT(CDB_BidiPortApi, readValue, 8 * 4);
AT(CDB_BidiPortApi, lastError, 13 * 4);

/* The prototypes and the function pointer types must agree. */
#define SAME_TYPE(name) \
  _Static_assert(_Generic(&name, CDB_##name##Fn : 1, default : 0), #name " type");
/* The list macro applies SAME_TYPE to each function. _Generic yields 1 only if the address of the
   function has exactly the matching Fn type, and otherwise 0, which fails the assertion. */
CDB_DEVICE_LINK_FUNCTIONS(SAME_TYPE)

int main(void) { return 0; }
