/*
 * capsdb: the capabilities database of a printer driver.
 *
 * Conventions of this interface:
 * - A CDB_HANDLE is an opaque capabilities object made by CDB_CreateObject and destroyed by
 *   CDB_ReleaseObject. One handle must be used by one thread at a time; different handles may be
 *   used on different threads.
 * - Every string crossing this interface is zero-terminated UTF-16 (CDB_WCHAR).
 * - Strings and lists the library returns belong to the caller, stay valid after the object is
 *   released, and are freed only with CDB_ReleaseStream (strings) and CDB_ReleaseList (lists).
 * - A string or list must not be read or written after it has been released: use after release
 *   is misuse the library does not detect.
 * - A string or list is released exactly once, and only the head of a list: releasing it a
 *   second time, or releasing a record inside a list, is misuse the library does not detect.
 * - A handle must not be used after CDB_ReleaseObject, nor released twice.
 * - A null result means "nothing": an unknown item, an empty list, or a contained failure.
 * - Records are tagged: the first 32-bit field holds four ASCII letters (CDB_TAG_*). All fields
 *   are 32-bit integers or pointers in a fixed order; on 32-bit x86 every size and offset matches
 *   the historical layout byte for byte.
 */
#ifndef CAPSDB_CAPSDB_H_
#define CAPSDB_CAPSDB_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
typedef char16_t CDB_WCHAR;
#else
#include <uchar.h>
typedef char16_t CDB_WCHAR;
#endif

#if defined(CAPSDB_BUILDING_LIBRARY)
#define CDB_EXPORT __attribute__((visibility("default")))
#else
#define CDB_EXPORT
#endif

typedef struct CDB_Object* CDB_HANDLE;

#define CDB_TAG(a, b, c, d) \
  ((uint32_t)(a) | ((uint32_t)(b) << 8) | ((uint32_t)(c) << 16) | ((uint32_t)(d) << 24))
#define CDB_TAG_NAME CDB_TAG('N', 'A', 'M', 'E')
#define CDB_TAG_ITEM CDB_TAG('I', 'T', 'E', 'M')
#define CDB_TAG_PICK CDB_TAG('P', 'I', 'C', 'K')
#define CDB_TAG_RANG CDB_TAG('R', 'A', 'N', 'G')
#define CDB_TAG_STRN CDB_TAG('S', 'T', 'R', 'N')
#define CDB_TAG_TABL CDB_TAG('T', 'A', 'B', 'L')
#define CDB_TAG_DTVL CDB_TAG('D', 'T', 'V', 'L')
#define CDB_TAG_CSRL CDB_TAG('C', 'S', 'R', 'L')
#define CDB_TAG_CNDL CDB_TAG('C', 'N', 'D', 'L')
#define CDB_TAG_ITIN CDB_TAG('I', 'T', 'I', 'N')
#define CDB_TAG_DTIN CDB_TAG('D', 'T', 'I', 'N')
#define CDB_TAG_POEI CDB_TAG('P', 'O', 'E', 'I')
#define CDB_TAG_DTIT CDB_TAG('D', 'T', 'I', 'T')

/* ---- Structures the caller lends to CDB_CreateObject (copied by value) ---- */

/* The driver's per-printer store of named binary values. Both callbacks answer 1 on success. */
typedef struct DataStoreCallbacks {
  void* context;
  int32_t (*setData)(void* context, const CDB_WCHAR* name, const void* data, uint32_t size);
  /* With a null buffer and bufferSize 0, only reports the value's size in *requiredSize. */
  int32_t (*getData)(void* context, const CDB_WCHAR* name, void* buffer, uint32_t bufferSize,
                     uint32_t* requiredSize);
} DataStoreCallbacks;

/* Host strings; each getter may return null. Returned strings go back through releaseString. */
typedef struct HostStringCallbacks {
  void* context;
  CDB_WCHAR* (*getDriverName)(void* context);
  CDB_WCHAR* (*getPrinterName)(void* context);
  CDB_WCHAR* (*getCommunityName)(void* context);
  void (*releaseString)(CDB_WCHAR* text);
} HostStringCallbacks;

/* ---- Records a plug-in hands to the library (read, then given back with releaseRecord) ---- */

typedef struct CDB_PluginNameNode {
  const CDB_WCHAR* name;
  struct CDB_PluginNameNode* next;
} CDB_PluginNameNode;

/* One item a plug-in offers (from listItems). tag and reservedText are not read. */
typedef struct CDB_PluginItemDefinition {
  uint32_t tag;
  struct CDB_PluginItemDefinition* next;
  const CDB_WCHAR* name;
  const CDB_WCHAR* reservedText;
  const CDB_WCHAR* defaultValue;
  int32_t hidden;
  int32_t priority;
  const CDB_WCHAR* typeName; /* "pickone", "string", "range" or "table" */
  int32_t resettable;
} CDB_PluginItemDefinition;

struct CDB_DataValueRecord;
struct CDB_ReasonRecord;

/* One option of a plug-in pick-one item. tag is not read. */
typedef struct CDB_PluginOptionRecord {
  uint32_t tag;
  struct CDB_PluginOptionRecord* next;
  const CDB_WCHAR* name;
  const CDB_WCHAR* displayName;
  int32_t disabled;
  struct CDB_DataValueRecord* values;
  struct CDB_ReasonRecord* reasons;
} CDB_PluginOptionRecord;

/* A plug-in item's description (from describeItem). tag and name are not read. */
typedef struct CDB_PluginItemRecord {
  uint32_t tag;
  const CDB_WCHAR* name;
  const CDB_WCHAR* currentValue;
  int32_t constrained;
  int32_t hidden;
  const CDB_WCHAR* typeName;
  /* "pickone": chain of CDB_PluginOptionRecord; "string": a CDB_StringLimitRecord;
     "range": a CDB_RangeRecord; other types: not read. */
  void* typeData;
  int32_t optionCount;
  struct CDB_ReasonRecord* reasons;
} CDB_PluginItemRecord;

typedef struct PluginHost PluginHost;

/* Handed to each plug-in during connect; valid only for the duration of that call. */
typedef struct PluginCallbacks {
  CDB_HANDLE context;
  /* The item's current value as a new string (free it with release), or null. */
  CDB_WCHAR* (*getValue)(CDB_HANDLE context, const CDB_WCHAR* itemName);
  void (*release)(CDB_WCHAR* text);
} PluginCallbacks;

/* The operations of a plug-in host, in slot order. Unused slots are never called. */
typedef struct PluginHostOperations {
  void (*unused0)(PluginHost* host);
  CDB_PluginNameNode* (*listPlugins)(PluginHost* host);
  void (*releasePluginList)(PluginHost* host, CDB_PluginNameNode* list);
  void (*unused3)(PluginHost* host);
  void (*unused4)(PluginHost* host);
  void (*unused5)(PluginHost* host);
  void (*attach)(PluginHost* host, const CDB_WCHAR* plugin);
  void (*detach)(PluginHost* host, const CDB_WCHAR* plugin);
  CDB_PluginItemDefinition* (*listItems)(PluginHost* host, const CDB_WCHAR* plugin);
  void (*connect)(PluginHost* host, const CDB_WCHAR* plugin, PluginCallbacks* callbacks);
  int32_t (*setValue)(PluginHost* host, const CDB_WCHAR* plugin, const CDB_WCHAR* item,
                      const CDB_WCHAR* value);
  CDB_PluginItemRecord* (*describeItem)(PluginHost* host, const CDB_WCHAR* plugin,
                                        const CDB_WCHAR* item);
  void (*evaluateItem)(PluginHost* host, const CDB_WCHAR* plugin, const CDB_WCHAR* item,
                       int32_t* evaluated);
  void (*releaseRecord)(PluginHost* host, const CDB_WCHAR* plugin, void* record);
} PluginHostOperations;

/* The caller's plug-in host; it may carry its own state after the operations pointer. */
struct PluginHost {
  const PluginHostOperations* operations;
};

/* ---- Records the library returns ---- */

typedef struct CDB_NameRecord {
  uint32_t tag; /* CDB_TAG_NAME */
  struct CDB_NameRecord* next;
  CDB_WCHAR* name;
} CDB_NameRecord;

typedef struct CDB_ConditionRecord {
  uint32_t tag; /* CDB_TAG_CNDL */
  struct CDB_ConditionRecord* next;
  CDB_WCHAR* name;
  CDB_WCHAR* op;
  CDB_WCHAR* value;
} CDB_ConditionRecord;

/* Why a constraint is active: the conditions that held. */
typedef struct CDB_ReasonRecord {
  uint32_t tag; /* CDB_TAG_CSRL */
  struct CDB_ReasonRecord* next;
  int32_t active;
  CDB_ConditionRecord* conditions;
} CDB_ReasonRecord;

typedef struct CDB_DataValueRecord {
  uint32_t tag; /* CDB_TAG_DTVL */
  struct CDB_DataValueRecord* next;
  CDB_WCHAR* value;
} CDB_DataValueRecord;

typedef struct CDB_PickRecord {
  uint32_t tag; /* CDB_TAG_PICK */
  struct CDB_PickRecord* next;
  CDB_WCHAR* name;
  CDB_WCHAR* displayName;
  int32_t disabled;
  int32_t lockedOut;
  int32_t reserved;
  CDB_DataValueRecord* values;
  CDB_ReasonRecord* reasons;
} CDB_PickRecord;

typedef struct CDB_RangeRecord {
  uint32_t tag; /* CDB_TAG_RANG */
  int32_t min;
  int32_t max;
  int32_t step;
  int32_t magnification;
} CDB_RangeRecord;

typedef struct CDB_StringLimitRecord {
  uint32_t tag; /* CDB_TAG_STRN */
  int32_t minLength;
  int32_t maxLength;
  CDB_WCHAR* chartype;
  int32_t reservedFlag;
  int32_t required;
} CDB_StringLimitRecord;

typedef struct CDB_TableLimitRecord {
  uint32_t tag;    /* CDB_TAG_TABL */
  CDB_WCHAR* text; /* the limit's text followed by the column names */
  int32_t min;
  int32_t max;
  int32_t flag;
} CDB_TableLimitRecord;

typedef struct CDB_ItemRecord {
  uint32_t tag; /* CDB_TAG_ITEM */
  CDB_WCHAR* name;
  CDB_WCHAR* reservedText;
  CDB_WCHAR* currentValue;
  CDB_WCHAR* defaultValue;
  int32_t constrained;
  int32_t hidden;
  CDB_WCHAR* typeName;
  /* "pickone": CDB_PickRecord chain; "range": CDB_RangeRecord; "string": CDB_StringLimitRecord
     or null; "table": CDB_TableLimitRecord or null; any other type: null. */
  void* typeData;
  int32_t optionCount;
  int32_t locked;
  CDB_ReasonRecord* reasons;
} CDB_ItemRecord;

typedef struct CDB_DataInfoRecord {
  uint32_t tag; /* CDB_TAG_DTIN */
  struct CDB_DataInfoRecord* next;
  int32_t offset; /* always -1 */
  CDB_WCHAR* type;
  int32_t size;
} CDB_DataInfoRecord;

typedef struct CDB_OptionInfoRecord {
  uint32_t tag; /* CDB_TAG_POEI */
  struct CDB_OptionInfoRecord* next;
  CDB_WCHAR* name;
  CDB_WCHAR* displayName;
  CDB_DataValueRecord* values;
} CDB_OptionInfoRecord;

typedef struct CDB_StaticInfoRecord {
  uint32_t tag; /* CDB_TAG_ITIN */
  CDB_WCHAR* name;
  CDB_WCHAR* reservedText;
  CDB_DataInfoRecord* dataInfo;
  CDB_WCHAR* typeName;
  CDB_OptionInfoRecord* options; /* pick-one items only */
} CDB_StaticInfoRecord;

typedef struct CDB_DataItemRecord {
  uint32_t tag; /* CDB_TAG_DTIT */
  struct CDB_DataItemRecord* next;
  int32_t number; /* always -1 */
  CDB_WCHAR* type;
  int32_t size;
  CDB_WCHAR* value;
} CDB_DataItemRecord;

/* ---- The exported functions ---- */

/* Creates the object for a model described in the archive next to the library; null when the
   model name or login name is null or no description can be loaded. dataStore, hostStrings and
   pluginHost may be null; pluginHost is kept until CDB_ReleaseObject. */
CDB_EXPORT CDB_HANDLE CDB_CreateObject(const CDB_WCHAR* modelName,
                                       const DataStoreCallbacks* dataStore,
                                       const HostStringCallbacks* hostStrings,
                                       const CDB_WCHAR* loginName, int32_t popupFlag,
                                       int32_t reserved, PluginHost* pluginHost);
CDB_EXPORT void CDB_ReleaseObject(CDB_HANDLE handle);

/* Refreshes from the printer: 0 same model, 1 switched model, 2 switched to the generic model,
   4 unsupported device, 5 no answer in time, 6 any other failure. */
CDB_EXPORT int32_t CDB_DoUpdateNow(CDB_HANDLE handle);

CDB_EXPORT CDB_NameRecord* CDB_GetFeatureNameList(CDB_HANDLE handle);
CDB_EXPORT CDB_NameRecord* CDB_GetOptionNameList(CDB_HANDLE handle);
CDB_EXPORT CDB_NameRecord* CDB_GetAttributeNameList(CDB_HANDLE handle);
CDB_EXPORT CDB_ItemRecord* CDB_GetItem(CDB_HANDLE handle, const CDB_WCHAR* itemName);
CDB_EXPORT CDB_StaticInfoRecord* CDB_GetItemStaticInfo(CDB_HANDLE handle,
                                                       const CDB_WCHAR* itemName);
CDB_EXPORT CDB_WCHAR* CDB_GetItemCurrentValue(CDB_HANDLE handle, const CDB_WCHAR* itemName);

/* mode 0 validated, 1 forced (evaluation deferred), 2 from the login user name. 1 accepted. */
CDB_EXPORT int32_t CDB_SetItemCurrentValue(CDB_HANDLE handle, const CDB_WCHAR* itemName,
                                           const CDB_WCHAR* value, int32_t mode);
/* json: an object mapping item names to string values. */
CDB_EXPORT void CDB_SetMultiItemCurrentValue(CDB_HANDLE handle, const CDB_WCHAR* json);
CDB_EXPORT void CDB_ResetItemCurrentValue(CDB_HANDLE handle, const CDB_WCHAR* itemName);
/* json: an array (or object) whose string elements name the items to reset. */
CDB_EXPORT void CDB_ResetMultiItemCurrentValue(CDB_HANDLE handle, const CDB_WCHAR* json);

CDB_EXPORT CDB_DataItemRecord* CDB_GetDataItemList(CDB_HANDLE handle, const CDB_WCHAR* itemName);
CDB_EXPORT CDB_WCHAR* CDB_GetModelName(CDB_HANDLE handle);
CDB_EXPORT CDB_NameRecord* CDB_GetExtendDLLFileNameList(CDB_HANDLE handle);

/* Frees a list returned by the library ("NAME", "ITEM", "ITIN" or "DTIT"); other tags and null
   are ignored. */
CDB_EXPORT void CDB_ReleaseList(void* list);
CDB_EXPORT void CDB_ReleaseStream(CDB_WCHAR* text);

#ifdef __cplusplus
}
#endif

#endif /* CAPSDB_CAPSDB_H_ */
