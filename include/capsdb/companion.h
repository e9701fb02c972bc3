/*
 * capsdb companion libraries: what capsdb resolves from them and the blocks they hand back.
 *
 * capsdb reaches a printer through two shared libraries that it only loads and calls:
 * - the device link library, found beside libvomelqcd.so as libvomelqcb.so (the module path
 *   with its last five characters "cd.so" replaced by "cb.so"); it exports the 24 functions of
 *   CDB_DEVICE_LINK_FUNCTIONS: device management (PM...), MIB access (MIB..., GetValueNum) and
 *   the bidirectional port (ZorelInitializeBidiApiV2W, ZorelOpenPort2ExW);
 * - the device-management client libDVMApi.so, found by the dynamic loader's usual search; it
 *   exports the ten functions of CDB_DEVICE_CLIENT_FUNCTIONS.
 * capsdb resolves every function of a library by name with dlsym; a library that lacks one is not
 * used at all. Functions are plain C with default calling convention.
 *
 * Conventions:
 * - Handles (device, MIB, port, bidi result) are uint32_t; 0 means none.
 * - Narrow texts are zero-terminated in the thread's locale codeset unless a block names a
 *   character set. capsdb reads a text pointer up to its first zero byte but never more than
 *   CDB_DEV_TEXT_MAX bytes, so a text pointer must point at a zero-terminated text or at a buffer
 *   of at least CDB_DEV_TEXT_MAX bytes. A null text pointer reads as an empty text.
 * - Media byte arrays (current and custom-current) are CDB_DEV_MEDIA_BYTES (256) bytes long, or
 *   null when the printer has none.
 * - Blocks are laid out with one member per 4-byte slot of the historical 32-bit layout: pointers
 *   where a slot holds a pointer, 32-bit integers otherwise, uint32_t reserved members for slots
 *   capsdb does not read. Natural alignment, no packing: on 32-bit x86 every offset is the
 *   historical one; on 64-bit the pointers simply grow to 8 bytes.
 * - Blocks a function returns stay owned by the companion library until capsdb hands them back
 *   to the matching free function. capsdb never writes into them. A count with a null array is
 *   read as no entries; a null entry pointer inside an array is skipped.
 * - Error numbers are the platform's historical ones: 0 success, 1053 (no answer in time) and
 *   1223 (cancelled) are time-outs; 12 and 1237 also count as time-outs from PMDevGetInfo and
 *   PMDevGetFuncInfo. Any other non-zero number is a failure.
 */
#ifndef CAPSDB_COMPANION_H_
#define CAPSDB_COMPANION_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
typedef char16_t CDB_WCHAR;
#else
#include <uchar.h>
typedef char16_t CDB_WCHAR;
#endif

/* A companion library built with -fvisibility=hidden defines CDB_BUILDING_COMPANION. */
#if defined(CDB_BUILDING_COMPANION)
#define CDB_COMPANION_EXPORT __attribute__((visibility("default")))
#else
#define CDB_COMPANION_EXPORT
#endif

/* ---- Fixed sizes and numbers ---- */

#define CDB_DEV_TEXT_MAX 256        /* longest text read from a block or a MIB buffer */
#define CDB_DEV_MEDIA_BYTES 256     /* length of a media current / custom-current byte array */
#define CDB_DEV_ADDRESS_BUFFER 1024 /* size passed to PMGetWinPrnAddr */
#define CDB_DEV_PORT_TEXT_MAX 256   /* wide characters passed to the port's read-text entry */

/* Error numbers capsdb tells apart. */
#define CDB_DEV_ERROR_NONE 0u
#define CDB_DEV_ERROR_NOT_SUPPORTED 50u /* PMGetWinPrnAddr: the printer has no network port */
#define CDB_DEV_ERROR_TIMEOUT 1053u     /* the printer did not answer in time */
#define CDB_DEV_ERROR_CANCELLED 1223u   /* the call was cancelled */
#define CDB_DEV_ERROR_INFO_BUSY 12u     /* from PMDevGetInfo / PMDevGetFuncInfo: as 1053 */
#define CDB_DEV_ERROR_INFO_RETRY 1237u  /* from PMDevGetInfo / PMDevGetFuncInfo: as 1053 */

/* The maker's private enterprise number in SNMP object identifiers (reserved for docs). */
#define CDB_DEV_ENTERPRISE_NUMBER 32473u

/* Information categories of PMDevGetCategory / PMDevGetInfo and the level capsdb asks for. */
#define CDB_DEV_CATEGORY_GENERAL 1u
#define CDB_DEV_CATEGORY_TRAYS 2u
#define CDB_DEV_CATEGORY_OPTIONS 64u
#define CDB_DEV_CATEGORY_GENERIC_OPTIONS 128u
#define CDB_DEV_CATEGORY_COLORANTS 256u
#define CDB_DEV_CATEGORY_PLUGINS 2048u
#define CDB_DEV_INFO_LEVEL 4u

/* Function categories of PMDevGetFuncCategory / PMDevGetFuncInfo, with their levels. */
#define CDB_DEV_FUNC_INTERPRETERS 4u
#define CDB_DEV_FUNC_INTERPRETERS_LEVEL 3u
#define CDB_DEV_FUNC_SECURITY_PRINT 1024u
#define CDB_DEV_FUNC_SECURITY_PRINT_LEVEL 1u

/* Tray paper flag: the loaded paper has a user-defined size. */
#define CDB_DEV_PAPER_FLAG_CUSTOM 0x100u

/* The SNMP GetRequest tag passed to MIBRequestValue / MIBRequestdwValue. */
#define CDB_DEV_MIB_GET_REQUEST 0xA0u

/* ---- Blocks returned by PMDevGetInfo ---- */

/* Category 1. */
typedef struct CDB_DevGeneral {
  const char* modelName; /* narrow */
  uint32_t reserved4;
  uint32_t memoryBytes; /* installed memory in bytes */
} CDB_DevGeneral;

/* One input tray as the device link library reports it. */
typedef struct CDB_DevTrayEntry {
  const char* displayName; /* narrow, e.g. "Tray 3 (LCT)" */
  uint32_t reserved4;
  uint32_t reserved8;
  uint32_t reserved12;
  uint32_t reserved16;
  int32_t paperHeightMm; /* loaded paper, feed direction, whole millimetres; -1 unknown */
  int32_t paperWidthMm;  /* loaded paper, cross direction, whole millimetres; -1 unknown */
  uint32_t reserved28;
  uint32_t reserved32;
  uint32_t reserved36;
  uint32_t reserved40;
  uint32_t reserved44;
  uint32_t reserved48;
  uint32_t reserved52;
  uint32_t reserved56;
  uint32_t mediaFlag;                /* one media flag bit, see CDB_DevMediaTypeEntry */
  const uint8_t* mediaCurrent;       /* CDB_DEV_MEDIA_BYTES bytes or null */
  const uint8_t* mediaCustomCurrent; /* CDB_DEV_MEDIA_BYTES bytes or null */
  uint32_t reserved72;
  uint32_t paperFlags; /* CDB_DEV_PAPER_FLAG_CUSTOM */
} CDB_DevTrayEntry;

/* One input tray as the device-management client reports it: no custom-current array. */
typedef struct CDB_DevClientTrayEntry {
  const char* displayName;
  uint32_t reserved4;
  uint32_t reserved8;
  uint32_t reserved12;
  uint32_t reserved16;
  int32_t paperHeightMm;
  int32_t paperWidthMm;
  uint32_t reserved28;
  uint32_t reserved32;
  uint32_t reserved36;
  uint32_t reserved40;
  uint32_t reserved44;
  uint32_t reserved48;
  uint32_t reserved52;
  uint32_t mediaFlag;
  const uint8_t* mediaCurrent; /* CDB_DEV_MEDIA_BYTES bytes or null */
  uint32_t reserved64;
  uint32_t paperFlags;
} CDB_DevClientTrayEntry;

/* Category 2. The entries are CDB_DevTrayEntry from the device link library and
   CDB_DevClientTrayEntry from the device-management client. */
typedef struct CDB_DevTrayList {
  uint32_t count;
  void* const* entries; /* count pointers */
} CDB_DevTrayList;

/* Categories 64 and 128: installed option codes. */
typedef struct CDB_DevCodeList {
  uint32_t count;
  const uint32_t* const* codes; /* count pointers, each to one code */
} CDB_DevCodeList;

typedef struct CDB_DevPluginEntry {
  const char* name; /* narrow */
  uint32_t reserved4;
  uint32_t state; /* 1: installed */
} CDB_DevPluginEntry;

/* Category 2048. */
typedef struct CDB_DevPluginList {
  uint32_t reserved0;
  uint32_t reserved4;
  uint32_t count;
  const CDB_DevPluginEntry* const* entries; /* count pointers */
} CDB_DevPluginList;

/* What PMDevGetInfo returns; each member is filled only when its category was asked for. */
typedef struct CDB_DevInfo {
  const CDB_DevGeneral* general; /* category 1 */
  const CDB_DevTrayList* trays;  /* category 2 */
  uint32_t reserved8;
  uint32_t reserved12;
  uint32_t reserved16;
  uint32_t reserved20;
  const CDB_DevCodeList* optionCodes;        /* category 64 */
  const CDB_DevCodeList* genericOptionCodes; /* category 128 */
  const uint32_t* colorantCount;             /* category 256 */
  uint32_t reserved36;
  uint32_t reserved40;
  const CDB_DevPluginList* plugins; /* category 2048 */
} CDB_DevInfo;

/* ---- Blocks returned by PMDevGetFuncInfo ---- */

typedef struct CDB_DevInterpreterEntry {
  uint32_t reserved0;
  uint32_t reserved4;
  const char* name; /* narrow, e.g. "PCL XL Emulation" */
} CDB_DevInterpreterEntry;

typedef struct CDB_DevInterpreterList {
  uint32_t count;
  const CDB_DevInterpreterEntry* const* entries; /* count pointers */
} CDB_DevInterpreterList;

typedef struct CDB_DevSecurityPrint {
  uint32_t reserved0;
  uint32_t state; /* 1: not available; anything else: available */
} CDB_DevSecurityPrint;

/* What PMDevGetFuncInfo returns; each member is filled only for its function category. */
typedef struct CDB_DevFuncInfo {
  uint32_t reserved0;
  uint32_t reserved4;
  const CDB_DevInterpreterList* interpreters; /* function category 4, level 3 */
  uint32_t reserved12;
  uint32_t reserved16;
  uint32_t reserved20;
  uint32_t reserved24;
  uint32_t reserved28;
  uint32_t reserved32;
  const CDB_DevSecurityPrint* securityPrint; /* function category 1024, level 1 */
} CDB_DevFuncInfo;

/* ---- Block returned by PMDevGetMediaTypeList ---- */

/* One media type of the printer. A custom media type names its base type by baseReference. */
typedef struct CDB_DevMediaTypeEntry {
  const char* displayName; /* in the character set below */
  uint32_t charset;        /* IANA MIB enum: 2024 Shift_JIS, 38 EUC-KR, 2252 windows-1252, ... */
  uint32_t reserved8;
  uint32_t baseReference;      /* 1-based index of the base entry in the same list; 0 none */
  uint32_t mediaFlag;          /* a media flag bit: 1 plain, 2 recycled, 4 special, ... 8388608 (see
                                  mediaCurrent), 16777216 (see mediaCustomCurrent) */
  const uint8_t* mediaCurrent; /* CDB_DEV_MEDIA_BYTES bytes or null: one bit per type */
  const uint8_t* mediaCustomCurrent; /* CDB_DEV_MEDIA_BYTES bytes or null: bit n of byte 0 is
                                        "+custom<n+1>" */
} CDB_DevMediaTypeEntry;

typedef struct CDB_DevMediaTypeList {
  uint32_t count;
  const CDB_DevMediaTypeEntry* const* entries; /* count pointers */
} CDB_DevMediaTypeList;

/* ---- Device link library: device management ---- */

/* Resolves a printer (queue) name to its network address text, written zero-terminated into
   address (size bytes, CDB_DEV_ADDRESS_BUFFER). capsdb passes 0 for reserved0 and reserved1.
   Returns 0, CDB_DEV_ERROR_NOT_SUPPORTED when the printer has no network address, or another
   error number. */
typedef uint32_t (*CDB_PMGetWinPrnAddrFn)(const char* printerName, uint32_t reserved0,
                                          uint32_t size, char* address, uint32_t reserved1);

/* Opens a management session to the printer at address; capsdb passes mode -1 and reserved 0.
   Writes a non-zero handle into *device and returns 0, or returns an error number. */
typedef uint32_t (*CDB_PMDevOpenFn)(const char* address, int32_t mode, uint32_t reserved,
                                    uint32_t* device);

/* As PMDevOpen, over SNMP with the given community; capsdb passes protocol 1. */
typedef uint32_t (*CDB_PMDevOpenExFn)(const char* address, int32_t mode, uint32_t reserved,
                                      uint32_t* device, uint32_t protocol, const char* community);

/* Closes a session opened by PMDevOpen / PMDevOpenEx; capsdb passes reserved 0. */
typedef uint32_t (*CDB_PMDevCloseFn)(uint32_t device, uint32_t reserved);

/* Checks that the printer answers; capsdb passes 0, 0 and *state 0. Returns 0 when connected,
   1053 or 1223 when it does not answer in time, another error number otherwise. */
typedef uint32_t (*CDB_PMDevConnectInfoFn)(uint32_t device, uint32_t reserved0, uint32_t reserved1,
                                           uint32_t* state);

/* Reads the printer's media types; capsdb passes kind 0, options 0, reserved 0. Writes a list
   (released with PMDevFreeMediaTypeList) into *list and returns 0, or returns an error number. */
typedef uint32_t (*CDB_PMDevGetMediaTypeListFn)(uint32_t device, uint32_t kind, uint32_t options,
                                                uint32_t reserved, CDB_DevMediaTypeList** list);

/* Releases a list of PMDevGetMediaTypeList; capsdb passes reserved 0. */
typedef uint32_t (*CDB_PMDevFreeMediaTypeListFn)(CDB_DevMediaTypeList* list, uint32_t reserved);

/* Asks whether the printer reports an information category. *category holds one
   CDB_DEV_CATEGORY_ value on entry; capsdb passes kind 0 and reserved 0. Returns 0 when the
   category can be read, else an error number. */
typedef uint32_t (*CDB_PMDevGetCategoryFn)(uint32_t device, uint32_t kind, uint32_t reserved,
                                           uint32_t* category);

/* Reads one information category at a level (capsdb passes CDB_DEV_INFO_LEVEL, and 0 for
   options, detail and reserved). Writes a block (released with PMDevFreeInfo) into *info, with
   the member of that category filled, and returns 0; or returns an error number. */
typedef uint32_t (*CDB_PMDevGetInfoFn)(uint32_t device, uint32_t category, uint32_t options,
                                       uint32_t level, uint32_t detail, uint32_t reserved,
                                       CDB_DevInfo** info);

/* Releases a block of PMDevGetInfo, with the level it was read at; capsdb passes reserved 0. */
typedef uint32_t (*CDB_PMDevFreeInfoFn)(CDB_DevInfo* info, uint32_t level, uint32_t reserved);

/* As PMDevGetCategory for function categories (CDB_DEV_FUNC_); capsdb passes group 1. */
typedef uint32_t (*CDB_PMDevGetFuncCategoryFn)(uint32_t device, uint32_t group, uint32_t kind,
                                               uint32_t reserved, uint32_t* category);

/* As PMDevGetInfo for a function category; capsdb passes group 1 and the category's level. */
typedef uint32_t (*CDB_PMDevGetFuncInfoFn)(uint32_t device, uint32_t group, uint32_t category,
                                           uint32_t options, uint32_t level, uint32_t detail,
                                           uint32_t reserved, CDB_DevFuncInfo** info);

/* Releases a block of PMDevGetFuncInfo; capsdb passes group 1 and reserved 0. */
typedef uint32_t (*CDB_PMDevFreeFuncInfoFn)(uint32_t group, CDB_DevFuncInfo* info, uint32_t level,
                                            uint32_t reserved);

/* ---- Device link library: MIB access (the SNMP transport is the library's) ----
   capsdb brackets every request: MIBSetupCommunication, one request, MIBEndCommunication. The
   MIB functions answer 1 on success. */

/* Ends the communication that the last MIBSetupCommunication began. */
typedef int32_t (*CDB_MIBEndCommunicationFn)(uint32_t mib);

/* Prepares one request for object identifier oid (dotted, leading dot, e.g. ".1.3.6.1.2.1.1.5.0")
   to the printer at address with community; capsdb passes 0 for both reserved arguments.
   Answers 1 when the printer accepts the community and the request may follow. */
typedef int32_t (*CDB_MIBSetupCommunicationFn)(uint32_t mib, const char* address,
                                               const char* community, const char* oid,
                                               uint32_t reserved0, uint32_t reserved1);

/* Requests the prepared object as text into buffer (size bytes, 256, zero-filled by capsdb);
   requestTag is CDB_DEV_MIB_GET_REQUEST, reserved 0. The text must end with a zero byte inside
   the buffer (longer values are cut). Object identifier values are written in symbolic form,
   e.g. ".iso.org.dod.internet.private.enterprises.32473.1.1". Answers 1 on success. */
typedef int32_t (*CDB_MIBRequestValueFn)(uint32_t mib, uint32_t requestTag, char* buffer,
                                         uint32_t size, uint32_t reserved);

/* Requests the prepared object as an unsigned 32-bit integer. Answers 1 on success. */
typedef int32_t (*CDB_MIBRequestdwValueFn)(uint32_t mib, uint32_t requestTag, uint32_t* value,
                                           uint32_t reserved);

/* Loads the MIB module and writes its handle into *mib. Answers non-zero on success. */
typedef int32_t (*CDB_MIBLoadModuleFn)(uint32_t* mib);

/* Unloads a module of MIBLoadModule. */
typedef int32_t (*CDB_MIBUnloadModuleFn)(uint32_t mib);

/* The number of rows of the prepared table column; capsdb passes 10 and 5. 0 when none. */
typedef int32_t (*CDB_GetValueNumFn)(uint32_t mib, uint32_t first, uint32_t second);

/* Requests count rows of the prepared column as texts: *buffers is an array of count buffer
   pointers, each of size bytes (256, zero-filled by capsdb); each text must end with a zero
   byte inside its buffer. Answers 1 on success. */
typedef int32_t (*CDB_MIBRequestValueEXFn)(uint32_t mib, char** const* buffers, uint32_t size,
                                           uint32_t count);

/* Requests count rows of the prepared column as integers into (*values)[0..count-1]. Resolved
   but not called by capsdb. Answers 1 on success. */
typedef int32_t (*CDB_MIBRequestdwValueEXFn)(uint32_t mib, uint32_t* const* values, uint32_t count);

/* ---- Device link library: the bidirectional port ---- */

/* Schema groups asked with the port's query entry, and the value ids read from their answers. */
#define CDB_BIDI_GROUP_DEVICE 0x100u    /* id 3: dwords, 17 among them = a supported printer */
#define CDB_BIDI_GROUP_MEMORY 4u        /* id 11: dwords, the first is the memory in KiB */
#define CDB_BIDI_GROUP_TRAYS 8u         /* ids 1, 20, 21: dwords, tray / paper / media codes */
#define CDB_BIDI_GROUP_OPTIONS 0x20004u /* id 2: dwords, installed option codes */
#define CDB_BIDI_GROUP_CUSTOM_MEDIA 0x2000004u   /* ids 80-83, see below */
#define CDB_BIDI_GROUP_SECURITY_PRINT 0x8000000u /* id 300: bytes, first non-zero = available */
#define CDB_BIDI_GROUP_PLUGINS                                 \
  0x20000000u /* id 304: texts (names), id 306: bytes (states, \
                 1 = installed) */
#define CDB_BIDI_ID_SUPPORTED 3u
#define CDB_BIDI_ID_OPTION_CODES 2u
#define CDB_BIDI_ID_MEMORY_KIB 11u
#define CDB_BIDI_ID_TRAY_CODES 1u
#define CDB_BIDI_ID_PAPER_CODES 20u
#define CDB_BIDI_ID_MEDIA_CODES 21u
#define CDB_BIDI_ID_CUSTOM_MEDIA_BASE_CODES            \
  80u /* dwords: media code of each custom type's base \
       */
#define CDB_BIDI_ID_CUSTOM_MEDIA_SLOT_CODES                                                     \
  81u                                         /* dwords: media code of each custom type (100..) \
                                               */
#define CDB_BIDI_ID_CUSTOM_MEDIA_NAMES 82u    /* texts: display names */
#define CDB_BIDI_ID_CUSTOM_MEDIA_CHARSETS 83u /* dwords: IANA MIB enum of each display name */
#define CDB_BIDI_ID_SECURITY_PRINT 300u
#define CDB_BIDI_ID_PLUGIN_NAMES 304u
#define CDB_BIDI_ID_PLUGIN_STATES 306u
#define CDB_BIDI_SUPPORTED_MARK 17u

/* Port states of ZorelOpenPort2ExW that mean the printer answered. */
#define CDB_BIDI_STATE_READY 2u
#define CDB_BIDI_STATE_READY_BASIC 3u
#define CDB_BIDI_STATE_READY_FULL 5u

/* Errors of the port's last-error entry that mean "no answer in time": 14, 55, 56 and 57
   after any port call, and also 10, 101 and 102 after a query. Any other error is a failure. */

/* Entry 3: closes a port of ZorelOpenPort2ExW. */
typedef int32_t (*CDB_BidiClosePortFn)(uint32_t port);
/* Entry 4: asks the printer for one schema group. Writes a result handle (valid until the port
   is closed) into *result; *groupInOut holds the group on entry and may be rewritten. Returns
   non-zero on success; on 0 the last-error entry tells why. */
typedef int32_t (*CDB_BidiQueryGroupFn)(uint32_t port, uint32_t* result, uint32_t group,
                                        uint32_t* groupInOut);
/* Entry 6: reads the printer's model name into buffer (capacity wide characters, 256);
   capsdb passes reserved 0. The text must end with a zero inside the buffer. Returns non-zero
   on success; on 0 the last-error entry tells why. */
typedef int32_t (*CDB_BidiReadTextFn)(uint32_t port, uint32_t reserved, CDB_WCHAR* buffer,
                                      uint32_t capacity);
/* Entry 8: reads value id of a query result as bytes. capsdb first calls it with a null buffer
   and capacity 0 to learn the size in bytes (*size), then with a buffer of that many bytes.
   Writes at most capacity bytes and their number into *size; returns -1 on failure. Value kinds:
   dwords are little-endian uint32_t one after another; texts are zero-terminated narrow
   strings one after another, ended by an empty one; bytes are bytes. */
typedef int32_t (*CDB_BidiReadValueFn)(uint32_t result, uint32_t valueId, void* buffer,
                                       uint32_t capacity, uint32_t* size);
/* Entry 13: the error number of the last failed port call on this thread. */
typedef uint32_t (*CDB_BidiLastErrorFn)(void);
/* Entries capsdb does not call. */
typedef void (*CDB_BidiUnusedFn)(void);

#define CDB_BIDI_PORT_API_ENTRIES 14

/* The table of port entry points that ZorelInitializeBidiApiV2W fills in, one function pointer
   per entry, counted from 0. capsdb zero-fills it first and treats a port whose entries 3, 4,
   6, 8 or 13 stay null as one that cannot be opened. */
typedef struct CDB_BidiPortApi {
  CDB_BidiUnusedFn unused0;
  CDB_BidiUnusedFn unused1;
  CDB_BidiUnusedFn unused2;
  CDB_BidiClosePortFn closePort;   /* 3 */
  CDB_BidiQueryGroupFn queryGroup; /* 4 */
  CDB_BidiUnusedFn unused5;
  CDB_BidiReadTextFn readText; /* 6 */
  CDB_BidiUnusedFn unused7;
  CDB_BidiReadValueFn readValue; /* 8 */
  CDB_BidiUnusedFn unused9;
  CDB_BidiUnusedFn unused10;
  CDB_BidiUnusedFn unused11;
  CDB_BidiUnusedFn unused12;
  CDB_BidiLastErrorFn lastError; /* 13 */
} CDB_BidiPortApi;

/* Fills the port API table. The result is not examined; the entries are. */
typedef int32_t (*CDB_ZorelInitializeBidiApiV2WFn)(CDB_BidiPortApi* api);

/* Opens the bidirectional port of a printer queue (UTF-16 names); capsdb passes mode 1 and
   *port and *state 0. Returns 1 when the call went through: *port then holds the port and
   *state one of CDB_BIDI_STATE_ (any other state means the printer did not answer in time).
   Any other return is a failure; capsdb closes *port when it is non-zero. */
typedef int32_t (*CDB_ZorelOpenPort2ExWFn)(const CDB_WCHAR* printerName, uint32_t* port,
                                           uint32_t* state, uint32_t mode,
                                           const CDB_WCHAR* community);

/* ---- Prototypes, for a companion library to check its definitions against ---- */

CDB_COMPANION_EXPORT uint32_t PMGetWinPrnAddr(const char* printerName, uint32_t reserved0,
                                              uint32_t size, char* address, uint32_t reserved1);
CDB_COMPANION_EXPORT uint32_t PMDevOpen(const char* address, int32_t mode, uint32_t reserved,
                                        uint32_t* device);
CDB_COMPANION_EXPORT uint32_t PMDevOpenEx(const char* address, int32_t mode, uint32_t reserved,
                                          uint32_t* device, uint32_t protocol,
                                          const char* community);
CDB_COMPANION_EXPORT uint32_t PMDevClose(uint32_t device, uint32_t reserved);
CDB_COMPANION_EXPORT uint32_t PMDevConnectInfo(uint32_t device, uint32_t reserved0,
                                               uint32_t reserved1, uint32_t* state);
CDB_COMPANION_EXPORT uint32_t PMDevGetMediaTypeList(uint32_t device, uint32_t kind,
                                                    uint32_t options, uint32_t reserved,
                                                    CDB_DevMediaTypeList** list);
CDB_COMPANION_EXPORT uint32_t PMDevFreeMediaTypeList(CDB_DevMediaTypeList* list, uint32_t reserved);
CDB_COMPANION_EXPORT uint32_t PMDevGetCategory(uint32_t device, uint32_t kind, uint32_t reserved,
                                               uint32_t* category);
CDB_COMPANION_EXPORT uint32_t PMDevGetInfo(uint32_t device, uint32_t category, uint32_t options,
                                           uint32_t level, uint32_t detail, uint32_t reserved,
                                           CDB_DevInfo** info);
CDB_COMPANION_EXPORT uint32_t PMDevFreeInfo(CDB_DevInfo* info, uint32_t level, uint32_t reserved);
CDB_COMPANION_EXPORT uint32_t PMDevGetFuncCategory(uint32_t device, uint32_t group, uint32_t kind,
                                                   uint32_t reserved, uint32_t* category);
CDB_COMPANION_EXPORT uint32_t PMDevGetFuncInfo(uint32_t device, uint32_t group, uint32_t category,
                                               uint32_t options, uint32_t level, uint32_t detail,
                                               uint32_t reserved, CDB_DevFuncInfo** info);
CDB_COMPANION_EXPORT uint32_t PMDevFreeFuncInfo(uint32_t group, CDB_DevFuncInfo* info,
                                                uint32_t level, uint32_t reserved);
CDB_COMPANION_EXPORT int32_t MIBEndCommunication(uint32_t mib);
CDB_COMPANION_EXPORT int32_t MIBSetupCommunication(uint32_t mib, const char* address,
                                                   const char* community, const char* oid,
                                                   uint32_t reserved0, uint32_t reserved1);
CDB_COMPANION_EXPORT int32_t MIBRequestValue(uint32_t mib, uint32_t requestTag, char* buffer,
                                             uint32_t size, uint32_t reserved);
CDB_COMPANION_EXPORT int32_t MIBRequestdwValue(uint32_t mib, uint32_t requestTag, uint32_t* value,
                                               uint32_t reserved);
CDB_COMPANION_EXPORT int32_t MIBLoadModule(uint32_t* mib);
CDB_COMPANION_EXPORT int32_t MIBUnloadModule(uint32_t mib);
CDB_COMPANION_EXPORT int32_t GetValueNum(uint32_t mib, uint32_t first, uint32_t second);
CDB_COMPANION_EXPORT int32_t MIBRequestValueEX(uint32_t mib, char** const* buffers, uint32_t size,
                                               uint32_t count);
CDB_COMPANION_EXPORT int32_t MIBRequestdwValueEX(uint32_t mib, uint32_t* const* values,
                                                 uint32_t count);
CDB_COMPANION_EXPORT int32_t ZorelInitializeBidiApiV2W(CDB_BidiPortApi* api);
CDB_COMPANION_EXPORT int32_t ZorelOpenPort2ExW(const CDB_WCHAR* printerName, uint32_t* port,
                                               uint32_t* state, uint32_t mode,
                                               const CDB_WCHAR* community);

/* ---- What capsdb resolves, in resolution order ---- */

/* X-macro lists: X(name) for every function capsdb resolves from each library. A library that
   lacks any of them is not used. */
#define CDB_DEVICE_LINK_FUNCTIONS(X) \
  X(PMGetWinPrnAddr)                 \
  X(PMDevOpen)                       \
  X(PMDevOpenEx)                     \
  X(PMDevClose)                      \
  X(PMDevConnectInfo)                \
  X(PMDevGetMediaTypeList)           \
  X(PMDevFreeMediaTypeList)          \
  X(PMDevGetCategory)                \
  X(PMDevGetInfo)                    \
  X(PMDevFreeInfo)                   \
  X(PMDevGetFuncCategory)            \
  X(PMDevGetFuncInfo)                \
  X(PMDevFreeFuncInfo)               \
  X(MIBEndCommunication)             \
  X(MIBSetupCommunication)           \
  X(MIBRequestValue)                 \
  X(MIBRequestdwValue)               \
  X(MIBLoadModule)                   \
  X(MIBUnloadModule)                 \
  X(GetValueNum)                     \
  X(MIBRequestValueEX)               \
  X(MIBRequestdwValueEX)             \
  X(ZorelInitializeBidiApiV2W)       \
  X(ZorelOpenPort2ExW)

/* The device-management client: the same functions with the same arguments. Its trays are
   CDB_DevClientTrayEntry; it has no media type list and no PMDevOpenEx. */
#define CDB_DEVICE_CLIENT_FUNCTIONS(X) \
  X(PMGetWinPrnAddr)                   \
  X(PMDevOpen)                         \
  X(PMDevClose)                        \
  X(PMDevConnectInfo)                  \
  X(PMDevGetCategory)                  \
  X(PMDevGetInfo)                      \
  X(PMDevFreeInfo)                     \
  X(PMDevGetFuncInfo)                  \
  X(PMDevFreeFuncInfo)                 \
  X(PMDevGetFuncCategory)

#define CDB_DEVICE_LINK_LIBRARY "libvomelqcb.so"
#define CDB_DEVICE_CLIENT_LIBRARY "libDVMApi.so"

#ifdef __cplusplus
}
#endif

#endif /* CAPSDB_COMPANION_H_ */
