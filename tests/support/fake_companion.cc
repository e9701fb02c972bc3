/*
 * Plays two device libraries, "link" and "client", inside the test process. FakePrinterScope
 * installs an opener that returns FakeLibrary objects, whose Symbol maps function names to the
 * fakes here; these log to the current FakePrinter and answer from its fields, so a test sets
 * values and errors beforehand and reads calls and counters afterwards. The fakes have plain C
 * signatures, so their shared state sits in globals and only one scope can be active at a time.
 * Handed-out blocks live in g_blocks until they are freed or the scope ends. FakeDriverHost
 * separately supplies a value store and host strings.
 */
#include "support/fake_companion.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <list>
#include <memory>

#include "capsdb/base/platform.h"
#include "capsdb/device/companion_loader.h"

namespace capsdb::testing {

namespace {

// Not owned; set for the lifetime of a FakePrinterScope. Nearly all fakes use it without a check,
// so they may be called only within a scope.
FakePrinter* g_printer = nullptr;
// Written when a port group query or text read fails and returned by FakeLastError. A later
// success does not clear it.
uint32_t g_lastPortError = 0;
// The OID of the latest MIBSetupCommunication. The request functions are not given an OID, so they
// look up their answers by this one.
std::string g_mibOid;

// Used as a template argument, so one function body serves both libraries while each keeps its own
// signature, log prefix and differences.
enum Route { kLink, kClient };

const char* RouteName(Route route) { return route == kLink ? "link" : "client"; }

void Log(const std::string& line) {
  if (g_printer) g_printer->calls.push_back(line);
}

// Storage for one handed-out block; everything the block points into lives here.
struct Block {
  std::deque<std::vector<char>> texts;
  std::deque<std::vector<uint8_t>> arrays;
  // A deque keeps its elements in place while it grows. The lists below point at single words
  // taken after each push_back, and a vector would move them.
  std::deque<uint32_t> words;
  // One slot for each kind of list: 0 for trays or media types, 1 for option codes, 2 for
  // plug-ins, 3 for interpreters. They are untyped so that one array serves all, and cast where
  // they are handed out.
  std::vector<void*> pointers[4];
  CDB_DevInfo info{};
  CDB_DevFuncInfo funcInfo{};
  CDB_DevGeneral general{};
  CDB_DevTrayList trays{};
  // The entry vectors are sized once, before the address of an entry is taken, and must not grow
  // afterwards.
  std::vector<CDB_DevTrayEntry> linkTrays;
  std::vector<CDB_DevClientTrayEntry> clientTrays;
  CDB_DevCodeList codes{};
  CDB_DevPluginList plugins{};
  std::vector<CDB_DevPluginEntry> pluginEntries;
  CDB_DevInterpreterList interpreters{};
  std::vector<CDB_DevInterpreterEntry> interpreterEntries;
  CDB_DevSecurityPrint securityPrint{};
  CDB_DevMediaTypeList mediaList{};
  std::vector<CDB_DevMediaTypeEntry> mediaEntries;

  const char* Text(const std::string& text) {
    std::vector<char> bytes(text.begin(), text.end());
    // Gives exactly CDB_DEV_TEXT_MAX characters, filled up with 'x' or cut, and no zero byte, so
    // the reader has to stop at that limit by itself.
    if (g_printer->unterminatedNames) {
      bytes.resize(CDB_DEV_TEXT_MAX, 'x');
    } else {
      bytes.push_back('\0');
    }
    texts.push_back(std::move(bytes));
    return texts.back().data();
  }
  const uint8_t* Array(const std::vector<uint8_t>& bytes) {
    // An empty array is handed out as null. Any other is padded with zeros or cut to
    // CDB_DEV_MEDIA_BYTES, so a reader can take the full width.
    if (bytes.empty()) return nullptr;
    std::vector<uint8_t> padded = bytes;
    padded.resize(CDB_DEV_MEDIA_BYTES, 0);
    arrays.push_back(std::move(padded));
    return arrays.back().data();
  }
};

// Held by pointer so that a block, whose parts point at each other, never moves.
std::list<std::unique_ptr<Block>> g_blocks;

Block* NewBlock() {
  g_blocks.push_back(std::make_unique<Block>());
  // Paired with the decrement in FreeBlock: the count is back at its starting value only when
  // every block was freed.
  ++g_printer->outstanding;
  return g_blocks.back().get();
}

void FreeBlock(const void* pointer) {
  for (auto it = g_blocks.begin(); it != g_blocks.end(); ++it) {
    Block& block = **it;
    // The caller holds the address of one of these three parts, not of the block, so the block is
    // found by comparing addresses. The pointer is never followed, so one that belongs to no live
    // block is only logged.
    if (&block.info == pointer || &block.funcInfo == pointer || &block.mediaList == pointer) {
      g_blocks.erase(it);
      if (g_printer) --g_printer->outstanding;
      return;
    }
  }
  Log("free of an unknown block");
}

// Fills what the two tray entry types have in common. The custom media bytes exist only in the
// link type and are added by FakeGetInfo.
template <typename Entry>
void FillTray(Block* block, const FakeTray& tray, Entry* entry) {
  entry->displayName = tray.nullName ? nullptr : block->Text(tray.displayName);
  entry->paperHeightMm = tray.heightMm;
  entry->paperWidthMm = tray.widthMm;
  entry->mediaFlag = tray.mediaFlag;
  entry->mediaCurrent = block->Array(tray.current);
  entry->paperFlags = tray.paperFlags;
}

// ---- Management ----

template <Route route>
uint32_t FakeGetWinPrnAddr(const char* printer, uint32_t, uint32_t size, char* address, uint32_t) {
  // A null name is replaced before it reaches the string, since appending a null pointer is
  // undefined.
  Log(std::string(RouteName(route)) + " PMGetWinPrnAddr " + (printer ? printer : "(null)"));
  if (g_printer->addressError != 0) return g_printer->addressError;
  // Copies at most size bytes and adds no terminator, so the text ends properly only in a buffer
  // that was zeroed before the call.
  const size_t length = std::min<size_t>(g_printer->address.size(), size);
  std::memcpy(address, g_printer->address.data(), length);
  return 0;
}

uint32_t FakeDevOpen(const char* address, int32_t, uint32_t, uint32_t* device) {
  Log(std::string("client PMDevOpen ") + address);
  // A failing open returns before the handle is written or the counter raised, so there is nothing
  // to close. Client devices get handle 21 and link devices 11, which tells them apart in the log.
  if (g_printer->clientOpenError != 0) return g_printer->clientOpenError;
  *device = 21;
  ++g_printer->openDevices;
  return 0;
}

uint32_t FakeDevOpenEx(const char* address, int32_t, uint32_t, uint32_t* device, uint32_t protocol,
                       const char* community) {
  Log(std::string("link PMDevOpenEx ") + address + " " + std::to_string(protocol) + " " +
      community);
  if (g_printer->linkOpenError != 0) return g_printer->linkOpenError;
  *device = 11;
  ++g_printer->openDevices;
  return 0;
}

template <Route route>
uint32_t FakeDevClose(uint32_t device, uint32_t) {
  Log(std::string(RouteName(route)) + " PMDevClose " + std::to_string(device));
  // Not tied to a particular handle: the counter only shows whether opens and closes balance.
  --g_printer->openDevices;
  return 0;
}

template <Route route>
uint32_t FakeConnectInfo(uint32_t, uint32_t, uint32_t, uint32_t*) {
  Log(std::string(RouteName(route)) + " PMDevConnectInfo");
  return route == kLink ? g_printer->linkConnectError : g_printer->clientConnectError;
}

template <Route route>
uint32_t FakeGetCategory(uint32_t, uint32_t, uint32_t, uint32_t* category) {
  Log(std::string(RouteName(route)) + " PMDevGetCategory " + std::to_string(*category));
  // A category without an entry in categoryErrors answers 0, success. The value behind the pointer
  // is only read here, never changed.
  auto found = g_printer->categoryErrors.find(*category);
  return found == g_printer->categoryErrors.end() ? 0 : found->second;
}

template <Route route>
uint32_t FakeGetFuncCategory(uint32_t, uint32_t group, uint32_t, uint32_t, uint32_t* category) {
  Log(std::string(RouteName(route)) + " PMDevGetFuncCategory " + std::to_string(group) + " " +
      std::to_string(*category));
  // Looks in the same map as FakeGetCategory, so an error set for a number applies to both
  // functions whatever the group.
  auto found = g_printer->categoryErrors.find(*category);
  return found == g_printer->categoryErrors.end() ? 0 : found->second;
}

template <Route route>
uint32_t FakeGetInfo(uint32_t, uint32_t category, uint32_t, uint32_t level, uint32_t, uint32_t,
                     CDB_DevInfo** info) {
  Log(std::string(RouteName(route)) + " PMDevGetInfo " + std::to_string(category) + " " +
      std::to_string(level));
  auto error = g_printer->infoErrors.find(category);
  // Returns before a block is made, so a failed call leaves nothing to free and does not change
  // the outstanding count.
  if (error != g_printer->infoErrors.end()) return error->second;
  FakePrinter& printer = *g_printer;
  Block* block = NewBlock();
  // An emptied category still succeeds and hands out a block that must be freed, but the pointer
  // for that category stays null. The reader thus meets success without data, which differs from
  // an error and from a list of length 0.
  const bool empty = printer.emptyCategories.count(category) > 0;
  if (category == CDB_DEV_CATEGORY_GENERAL && !empty) {
    block->general.modelName = block->Text(printer.model);
    block->general.memoryBytes = printer.memoryBytes;
    block->info.general = &block->general;
  } else if (category == CDB_DEV_CATEGORY_TRAYS && !empty) {
    std::vector<void*>& pointers = block->pointers[0];
    // The two routes use different entry types, so the pointers must be read as the type of the
    // route that was called.
    if (route == kLink) {
      block->linkTrays.resize(printer.trays.size());
      for (size_t i = 0; i < printer.trays.size(); ++i) {
        FillTray(block, printer.trays[i], &block->linkTrays[i]);
        block->linkTrays[i].mediaCustomCurrent = block->Array(printer.trays[i].customCurrent);
        pointers.push_back(&block->linkTrays[i]);
      }
    } else {
      block->clientTrays.resize(printer.trays.size());
      for (size_t i = 0; i < printer.trays.size(); ++i) {
        FillTray(block, printer.trays[i], &block->clientTrays[i]);
        pointers.push_back(&block->clientTrays[i]);
      }
    }
    block->trays.count = static_cast<uint32_t>(pointers.size());
    // No trays gives a list with count 0 and a null array, while for an emptied category the list
    // itself is null.
    block->trays.entries = pointers.empty() ? nullptr : pointers.data();
    block->info.trays = &block->trays;
  } else if ((category == CDB_DEV_CATEGORY_OPTIONS ||
              category == CDB_DEV_CATEGORY_GENERIC_OPTIONS) &&
             !empty) {
    const std::vector<uint32_t>& codes =
        category == CDB_DEV_CATEGORY_OPTIONS ? printer.optionCodes : printer.genericOptionCodes;
    std::vector<void*>& pointers = block->pointers[1];
    for (uint32_t code : codes) {
      block->words.push_back(code);
      pointers.push_back(&block->words.back());
    }
    block->codes.count = static_cast<uint32_t>(codes.size());
    // With nullOptionArray the count stays as it was, so three codes are announced with no array
    // behind them. The reader has to check the pointer as well as the count.
    block->codes.codes = printer.nullOptionArray || pointers.empty()
                             ? nullptr
                             : reinterpret_cast<const uint32_t* const*>(pointers.data());
    // The two code categories share one list structure and differ only in the info field that
    // points to it; the other field stays null.
    if (category == CDB_DEV_CATEGORY_OPTIONS) {
      block->info.optionCodes = &block->codes;
    } else {
      block->info.genericOptionCodes = &block->codes;
    }
  } else if (category == CDB_DEV_CATEGORY_COLORANTS && !empty && printer.colorants) {
    block->words.push_back(*printer.colorants);
    block->info.colorantCount = &block->words.back();
  } else if (category == CDB_DEV_CATEGORY_PLUGINS && !empty) {
    block->pluginEntries.resize(printer.plugins.size());
    std::vector<void*>& pointers = block->pointers[2];
    for (size_t i = 0; i < printer.plugins.size(); ++i) {
      // Only the names are dropped; the count and the states stay, so the reader meets entries it
      // cannot name.
      block->pluginEntries[i].name =
          printer.nullPluginNames ? nullptr : block->Text(printer.plugins[i].first);
      block->pluginEntries[i].state = printer.plugins[i].second;
      pointers.push_back(&block->pluginEntries[i]);
    }
    block->plugins.count = static_cast<uint32_t>(pointers.size());
    block->plugins.entries =
        pointers.empty() ? nullptr
                         : reinterpret_cast<const CDB_DevPluginEntry* const*>(pointers.data());
    block->info.plugins = &block->plugins;
  }
  *info = &block->info;
  return 0;
}

template <Route route>
uint32_t FakeFreeInfo(CDB_DevInfo* info, uint32_t, uint32_t) {
  Log(std::string(RouteName(route)) + " PMDevFreeInfo");
  FreeBlock(info);
  return 0;
}

template <Route route>
uint32_t FakeGetFuncInfo(uint32_t, uint32_t group, uint32_t category, uint32_t, uint32_t level,
                         uint32_t, uint32_t, CDB_DevFuncInfo** info) {
  Log(std::string(RouteName(route)) + " PMDevGetFuncInfo " + std::to_string(group) + " " +
      std::to_string(category) + " " + std::to_string(level));
  // The same error map as in FakeGetInfo, so a number set there affects both functions. The list
  // of emptied categories is not consulted here.
  auto error = g_printer->infoErrors.find(category);
  if (error != g_printer->infoErrors.end()) return error->second;
  FakePrinter& printer = *g_printer;
  Block* block = NewBlock();
  if (category == CDB_DEV_FUNC_INTERPRETERS) {
    block->interpreterEntries.resize(printer.interpreters.size());
    std::vector<void*>& pointers = block->pointers[3];
    for (size_t i = 0; i < printer.interpreters.size(); ++i) {
      block->interpreterEntries[i].name = block->Text(printer.interpreters[i]);
      pointers.push_back(&block->interpreterEntries[i]);
    }
    block->interpreters.count = static_cast<uint32_t>(pointers.size());
    block->interpreters.entries =
        pointers.empty() ? nullptr
                         : reinterpret_cast<const CDB_DevInterpreterEntry* const*>(pointers.data());
    block->funcInfo.interpreters = &block->interpreters;
  } else if (category == CDB_DEV_FUNC_SECURITY_PRINT && printer.securityPrintState) {
    block->securityPrint.state = *printer.securityPrintState;
    block->funcInfo.securityPrint = &block->securityPrint;
  }
  *info = &block->funcInfo;
  return 0;
}

template <Route route>
uint32_t FakeFreeFuncInfo(uint32_t, CDB_DevFuncInfo* info, uint32_t, uint32_t) {
  Log(std::string(RouteName(route)) + " PMDevFreeFuncInfo");
  FreeBlock(info);
  return 0;
}

uint32_t FakeGetMediaTypeList(uint32_t, uint32_t, uint32_t, uint32_t, CDB_DevMediaTypeList** list) {
  Log("link PMDevGetMediaTypeList");
  // As in the other getters, the error comes before the block is made, so only a successful call
  // has to be followed by a free.
  if (g_printer->mediaListError != 0) return g_printer->mediaListError;
  Block* block = NewBlock();
  const auto& types = g_printer->mediaTypes;
  block->mediaEntries.resize(types.size());
  std::vector<void*>& pointers = block->pointers[0];
  for (size_t i = 0; i < types.size(); ++i) {
    // The address of this entry is kept below, which is sound because the vector already has its
    // final size.
    CDB_DevMediaTypeEntry& entry = block->mediaEntries[i];
    entry.displayName = block->Text(types[i].displayName);
    entry.charset = types[i].charset;
    entry.baseReference = types[i].baseReference;
    entry.mediaFlag = types[i].mediaFlag;
    entry.mediaCurrent = block->Array(types[i].current);
    entry.mediaCustomCurrent = block->Array(types[i].customCurrent);
    pointers.push_back(&entry);
  }
  block->mediaList.count = static_cast<uint32_t>(pointers.size());
  block->mediaList.entries =
      pointers.empty() ? nullptr
                       : reinterpret_cast<const CDB_DevMediaTypeEntry* const*>(pointers.data());
  *list = &block->mediaList;
  return 0;
}

uint32_t FakeFreeMediaTypeList(CDB_DevMediaTypeList* list, uint32_t) {
  Log("link PMDevFreeMediaTypeList");
  FreeBlock(list);
  return 0;
}

// ---- MIB ----

int32_t FakeMibLoad(uint32_t* mib) {
  // The MIB functions answer 1 for success and 0 for failure, the reverse of the management
  // functions above, where 0 is success. A failed load writes no handle and is not counted.
  Log("link MIBLoadModule");
  if (!g_printer->mibLoads) return 0;
  *mib = 31;
  ++g_printer->loadedMibs;
  return 1;
}

int32_t FakeMibUnload(uint32_t) {
  Log("link MIBUnloadModule");
  --g_printer->loadedMibs;
  return 1;
}

int32_t FakeMibSetup(uint32_t, const char* address, const char* community, const char* oid,
                     uint32_t, uint32_t) {
  Log(std::string("link MIBSetupCommunication ") + oid + " " + community + " " + address);
  // Counted, and the OID noted, before the community is compared. A refused setup therefore needs
  // its MIBEndCommunication too, or mibSessionsOpen does not return to zero.
  ++g_printer->mibSessionsOpen;
  g_mibOid = oid;
  return community == g_printer->acceptedCommunity ? 1 : 0;
}

int32_t FakeMibEnd(uint32_t) {
  Log("link MIBEndCommunication");
  --g_printer->mibSessionsOpen;
  return 1;
}

void FillText(const std::string& text, char* buffer, uint32_t size) {
  // Besides having nothing to fill, a size of 0 would make size - 1 below wrap round to a huge
  // length.
  if (size == 0) return;
  if (g_printer->mibUnterminated) {
    // Repeats the text to the very end of the buffer: "abc" in 5 bytes becomes "abcab" with no
    // zero byte. An empty text is replaced by 'x', as taking a remainder by 0 is undefined.
    for (uint32_t i = 0; i < size; ++i) buffer[i] = text.empty() ? 'x' : text[i % text.size()];
    return;
  }
  // Keeps one byte for the terminator, so "abcdef" in 4 bytes becomes "abc" and a zero.
  const size_t length = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

int32_t FakeMibRequestValue(uint32_t, uint32_t tag, char* buffer, uint32_t size, uint32_t) {
  Log("link MIBRequestValue " + std::to_string(tag) + " " + std::to_string(size));
  // The answer depends only on the OID of the last setup; the tag is logged but not checked. An
  // OID without a text is a failed request that leaves the buffer untouched.
  auto found = g_printer->mibTexts.find(g_mibOid);
  if (found == g_printer->mibTexts.end()) return 0;
  FillText(found->second, buffer, size);
  return 1;
}

int32_t FakeMibRequestDword(uint32_t, uint32_t tag, uint32_t* value, uint32_t) {
  Log("link MIBRequestdwValue " + std::to_string(tag));
  auto found = g_printer->mibIntegers.find(g_mibOid);
  if (found == g_printer->mibIntegers.end()) return 0;
  *value = found->second;
  return 1;
}

int32_t FakeGetValueNum(uint32_t, uint32_t first, uint32_t second) {
  Log("link GetValueNum " + std::to_string(first) + " " + std::to_string(second));
  auto found = g_printer->mibColumns.find(g_mibOid);
  // The number of texts in the column, which is 0 both for an unknown OID and for an empty column.
  // FakeMibRequestValues tells the two apart: it fails only for the unknown one.
  return found == g_printer->mibColumns.end() ? 0 : static_cast<int32_t>(found->second.size());
}

int32_t FakeMibRequestValues(uint32_t, char** const* buffers, uint32_t size, uint32_t count) {
  Log("link MIBRequestValueEX " + std::to_string(size) + " " + std::to_string(count));
  auto found = g_printer->mibColumns.find(g_mibOid);
  if (found == g_printer->mibColumns.end()) return 0;
  // Stops at the shorter of the two lengths, so with three buffers and two texts the third buffer
  // keeps its old content and the call still succeeds. The parameter points to the array of
  // buffers, hence the extra dereference.
  for (uint32_t i = 0; i < count && i < found->second.size(); ++i) {
    FillText(found->second[i], (*buffers)[i], size);
  }
  return 1;
}

int32_t FakeMibRequestDwords(uint32_t, uint32_t* const*, uint32_t) {
  Log("link MIBRequestdwValueEX");
  // Fails whatever was asked, so a caller gets numbers only through the single-value request.
  return 0;
}

// ---- Port ----

int32_t FakeClosePort(uint32_t port) {
  Log("port close " + std::to_string(port));
  --g_printer->openPorts;
  return 1;
}

int32_t FakeQueryGroup(uint32_t, uint32_t* result, uint32_t group, uint32_t*) {
  Log("port query " + std::to_string(group));
  auto error = g_printer->groupErrors.find(group);
  if (error != g_printer->groupErrors.end()) {
    // The code must be in place before 0 is returned, since the caller learns the reason only by
    // asking lastError afterwards. On success the group number itself is handed back as the
    // result.
    g_lastPortError = error->second;
    return 0;
  }
  *result = group;
  return 1;
}

int32_t FakeReadText(uint32_t, uint32_t, CDB_WCHAR* buffer, uint32_t capacity) {
  Log("port text");
  if (g_printer->portTextError != 0) {
    g_lastPortError = g_printer->portTextError;
    return 0;
  }
  const std::u16string& text = g_printer->portModel;
  // The capacity counts UTF-16 units and must be at least 1, because the subtraction is unsigned.
  // With a capacity of 8, a name of 10 units is cut to 7 and a zero.
  const size_t length = std::min<size_t>(text.size(), capacity - 1);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), buffer);
  buffer[length] = 0;
  return 1;
}

int32_t FakeReadValue(uint32_t, uint32_t id, void* buffer, uint32_t capacity, uint32_t* size) {
  Log("port value " + std::to_string(id) + (buffer ? " read" : " size"));
  // Only the read fails, not the size query with a null buffer, so the caller is let through the
  // first step and fails at the second. This function answers 0 for success and -1 for failure,
  // unlike its neighbours in the port table.
  if (buffer && g_printer->failingValues.count(id)) return -1;
  auto found = g_printer->portValues.find(id);
  const std::vector<uint8_t> empty;
  // An unknown id is a value of length 0, not an error. The local empty vector must outlive the
  // reference, so it is declared before it.
  const std::vector<uint8_t>& value = found == g_printer->portValues.end() ? empty : found->second;
  *size = static_cast<uint32_t>(value.size());
  if (buffer) {
    // A short buffer gets the beginning of the value, and the reported size drops to what was
    // copied: 12 bytes read into 8 report 8, although the size query said 12.
    const size_t length = std::min<size_t>(value.size(), capacity);
    std::memcpy(buffer, value.data(), length);
    *size = static_cast<uint32_t>(length);
  }
  return 0;
}

uint32_t FakeLastError() { return g_lastPortError; }

int32_t FakeInitializeBidi(CDB_BidiPortApi* api) {
  Log("link ZorelInitializeBidiApiV2W");
  api->closePort = FakeClosePort;
  api->queryGroup = FakeQueryGroup;
  api->readText = FakeReadText;
  // Leaves one entry of the table null while the call still reports success, so the caller has to
  // check the entries and not just the result.
  api->readValue = g_printer->portTableIncomplete ? nullptr : FakeReadValue;
  api->lastError = FakeLastError;
  return 1;
}

int32_t FakeOpenPort(const CDB_WCHAR* printer, uint32_t* port, uint32_t* state, uint32_t mode,
                     const CDB_WCHAR* community) {
  std::string narrowPrinter, narrowCommunity;
  platform::FromUtf16(printer, platform::kThreadAnsiCodePage, &narrowPrinter);
  platform::FromUtf16(community, platform::kThreadAnsiCodePage, &narrowCommunity);
  Log("link ZorelOpenPort2ExW " + narrowPrinter + " " + std::to_string(mode) + " " +
      narrowCommunity);
  // Any result other than 1 is passed through unchanged before the handle, the state or the
  // counter is touched, so a failed open must not be followed by a close.
  if (g_printer->portOpenResult != 1) return g_printer->portOpenResult;
  *port = g_printer->portHandle;
  *state = g_printer->portState;
  ++g_printer->openPorts;
  return 1;
}

// ---- The two libraries ----

class FakeLibrary : public CompanionLibrary {
 public:
  // The route chooses the set of functions that Symbol offers, and through the template arguments
  // the prefix they log.
  explicit FakeLibrary(Route route) : route_(route) {}
  void* Symbol(const char* name) const override {
    // Goes by name alone, so a function listed as missing is missing from both libraries. Names
    // that match nothing below also give null, as a lookup in a real library would.
    if (g_printer->missingFunctions.count(name)) return nullptr;
    const std::string n = name;
    // The client offers only the basic management functions: no extended open, no media type list,
    // no MIB and no port functions.
    if (route_ == kClient) {
      if (n == "PMGetWinPrnAddr") return Cast(FakeGetWinPrnAddr<kClient>);
      if (n == "PMDevOpen") return Cast(FakeDevOpen);
      if (n == "PMDevClose") return Cast(FakeDevClose<kClient>);
      if (n == "PMDevConnectInfo") return Cast(FakeConnectInfo<kClient>);
      if (n == "PMDevGetCategory") return Cast(FakeGetCategory<kClient>);
      if (n == "PMDevGetInfo") return Cast(FakeGetInfo<kClient>);
      if (n == "PMDevFreeInfo") return Cast(FakeFreeInfo<kClient>);
      if (n == "PMDevGetFuncCategory") return Cast(FakeGetFuncCategory<kClient>);
      if (n == "PMDevGetFuncInfo") return Cast(FakeGetFuncInfo<kClient>);
      if (n == "PMDevFreeFuncInfo") return Cast(FakeFreeFuncInfo<kClient>);
      return nullptr;
    }
    if (n == "PMGetWinPrnAddr") return Cast(FakeGetWinPrnAddr<kLink>);
    if (n == "PMDevOpen") return Cast(FakeDevOpen);
    if (n == "PMDevOpenEx") return Cast(FakeDevOpenEx);
    if (n == "PMDevClose") return Cast(FakeDevClose<kLink>);
    if (n == "PMDevConnectInfo") return Cast(FakeConnectInfo<kLink>);
    if (n == "PMDevGetMediaTypeList") return Cast(FakeGetMediaTypeList);
    if (n == "PMDevFreeMediaTypeList") return Cast(FakeFreeMediaTypeList);
    if (n == "PMDevGetCategory") return Cast(FakeGetCategory<kLink>);
    if (n == "PMDevGetInfo") return Cast(FakeGetInfo<kLink>);
    if (n == "PMDevFreeInfo") return Cast(FakeFreeInfo<kLink>);
    if (n == "PMDevGetFuncCategory") return Cast(FakeGetFuncCategory<kLink>);
    if (n == "PMDevGetFuncInfo") return Cast(FakeGetFuncInfo<kLink>);
    if (n == "PMDevFreeFuncInfo") return Cast(FakeFreeFuncInfo<kLink>);
    if (n == "MIBEndCommunication") return Cast(FakeMibEnd);
    if (n == "MIBSetupCommunication") return Cast(FakeMibSetup);
    if (n == "MIBRequestValue") return Cast(FakeMibRequestValue);
    if (n == "MIBRequestdwValue") return Cast(FakeMibRequestDword);
    if (n == "MIBLoadModule") return Cast(FakeMibLoad);
    if (n == "MIBUnloadModule") return Cast(FakeMibUnload);
    if (n == "GetValueNum") return Cast(FakeGetValueNum);
    if (n == "MIBRequestValueEX") return Cast(FakeMibRequestValues);
    if (n == "MIBRequestdwValueEX") return Cast(FakeMibRequestDwords);
    if (n == "ZorelInitializeBidiApiV2W") return Cast(FakeInitializeBidi);
    if (n == "ZorelOpenPort2ExW") return Cast(FakeOpenPort);
    return nullptr;
  }

 private:
  template <typename Function>
  static void* Cast(Function* function) {
    // Turning a function pointer into void* is not guaranteed by C++ itself, but systems with
    // dlsym depend on it. The caller must cast back to the exact signature of the fake.
    return reinterpret_cast<void*>(function);
  }
  Route route_;
};

// ---- The host ----

std::string KeyOf(const CDB_WCHAR* name) {
  std::string key;
  // Keeps the low byte of each unit, so names have to be ASCII to stay distinct. A null name gives
  // the empty key.
  for (; name && *name; ++name) key.push_back(static_cast<char>(*name));
  return key;
}

FakeDriverHost* HostOf(void* context) { return static_cast<FakeDriverHost*>(context); }

CDB_WCHAR* CopyText(const std::u16string& text) {
  // Ownership passes to the caller, who returns the array through releaseString; its delete[]
  // matches this new[].
  auto* copy = new CDB_WCHAR[text.size() + 1];
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = 0;
  return copy;
}

}  // namespace

void FakePrinter::SetDwords(uint32_t id, const std::vector<uint32_t>& values) {
  // Four bytes for each value in the machine's own byte order, so {1, 2} becomes 8 bytes. An empty
  // list gives a value of length 0 and skips the copy, as its data pointer may be null.
  std::vector<uint8_t> bytes(values.size() * 4);
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  portValues[id] = bytes;
}

void FakePrinter::SetTexts(uint32_t id, const std::vector<std::string>& texts) {
  // Each text ends with a zero and one more zero ends the list: "ab" and "c" become a, b, 0, c, 0,
  // 0, six bytes. An empty list is a single zero, and an empty text inside the list would look
  // like its end.
  std::vector<uint8_t> bytes;
  for (const std::string& text : texts) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  }
  bytes.push_back(0);
  portValues[id] = bytes;
}

int FakePrinter::CountCalls(const std::string& prefix) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& line) {
    // A plain prefix test, so "link PMDevOpen" also counts the "link PMDevOpenEx" lines; a space
    // at the end of the prefix keeps them out.
    return line.compare(0, prefix.size(), prefix) == 0;
  }));
}

FakePrinterScope::FakePrinterScope(FakePrinter* printer) {
  // Set before the opener is installed, because the opener reads it. The printer must outlive this
  // scope.
  g_printer = printer;
  g_lastPortError = 0;
  SetCompanionOpenerForTesting([](const std::string& path) -> std::unique_ptr<CompanionLibrary> {
    // Any path other than the client library's is taken for the link library.
    const bool client = path == platform::kDeviceClientLibrary;
    // Logged before the presence test, so an attempt to load an absent library also shows in the
    // calls.
    Log(std::string(client ? "client" : "link") + " load");
    if (client ? !g_printer->clientPresent : !g_printer->linkPresent) return nullptr;
    return std::make_unique<FakeLibrary>(client ? kClient : kLink);
  });
}

FakePrinterScope::~FakePrinterScope() {
  // The opener goes first, so no new fake library can appear while the state is taken down.
  // Library objects obtained earlier must not be called after this point, since the fakes need
  // g_printer.
  SetCompanionOpenerForTesting({});
  // Frees what the caller did not, without lowering the outstanding count, so a test can still see
  // after the scope that blocks were left over.
  g_blocks.clear();
  g_printer = nullptr;
}

FakeDriverHost::FakeDriverHost() {
  // The lambdas below capture nothing, which lets them become plain function pointers; they reach
  // this object through the context. The host must therefore stay at its address while the
  // callbacks are in use.
  store_.context = this;
  store_.setData = [](void* context, const CDB_WCHAR* name, const void* data,
                      uint32_t size) -> int32_t {
    // Replaces an earlier value of the same name. Building the string from two pointers keeps zero
    // bytes inside the data.
    HostOf(context)->values[KeyOf(name)] =
        std::string(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    return 1;
  };
  store_.getData = [](void* context, const CDB_WCHAR* name, void* buffer, uint32_t bufferSize,
                      uint32_t* required) -> int32_t {
    auto& values = HostOf(context)->values;
    auto found = values.find(KeyOf(name));
    if (found == values.end()) return 0;
    *required = static_cast<uint32_t>(found->second.size());
    // The size has been written by now, so a null buffer serves as a size query and a buffer that
    // is too small fails with the needed size known. The pointer for the size must not be null.
    if (!buffer) return 1;
    if (found->second.size() > bufferSize) return 0;
    std::memcpy(buffer, found->second.data(), found->second.size());
    return 1;
  };
  strings_.context = this;
  strings_.getDriverName = [](void*) -> CDB_WCHAR* { return CopyText(u"driver"); };
  strings_.getPrinterName = [](void* context) -> CDB_WCHAR* {
    // Counts each request, so a test can see how often the printer name was asked for.
    ++HostOf(context)->printerNameReads;
    return CopyText(HostOf(context)->printerName);
  };
  strings_.getCommunityName = [](void* context) -> CDB_WCHAR* {
    return CopyText(HostOf(context)->community);
  };
  strings_.releaseString = [](CDB_WCHAR* text) { delete[] text; };
}

}  // namespace capsdb::testing
