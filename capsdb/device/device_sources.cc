/*
 * Implements the function sources over the link and client libraries, and the info source over the
 * client. Each Open loads a wrapper of its own, opens the device and builds a source only when
 * both worked, so a source holds its wrapper from birth until its destructor closes the device.
 * Queries hand that wrapper to shared functions, which lets the two function sources give answers
 * of the same form. The link's media type list is the exception and is read here directly.
 */
#include "capsdb/device/device_sources.h"

#include "capsdb/base/reference_tables.h"
#include "capsdb/device/management_queries.h"

namespace capsdb {

namespace {

// The printer's media type list over the link: one record per entry, then only the records
// whose base reference (1-based) names an entry of the same list, with that entry's keyword as
// base name.
int ReadLinkMediaTypes(DeviceLink& link, std::vector<CustomMediaType>* result) {
  CDB_DevMediaTypeList* list = nullptr;
  if (link.GetMediaTypeList(0, 0, &list) != kDeviceOk || !list) return 0;
  // Holds a record together with its raw reference until the slot names of the whole list are
  // known.
  struct Entry {
    CustomMediaType record;
    uint32_t baseReference;
  };
  std::vector<Entry> entries;
  if (list->entries) {
    for (uint32_t i = 0; i < list->count; ++i) {
      const CDB_DevMediaTypeEntry* entry = list->entries[i];
      if (!entry) continue;
      Entry read;
      const std::string slot =
          MediaKeyword(entry->mediaFlag, entry->mediaCurrent, entry->mediaCustomCurrent, true);
      read.record.slotName.assign(slot.begin(), slot.end());
      read.record.language = reference::LanguageForCharset(static_cast<int32_t>(entry->charset));
      read.record.displayName =
          DisplayNameFrom(BoundedText(entry->displayName), read.record.language);
      read.baseReference = entry->baseReference;
      entries.push_back(std::move(read));
    }
  }
  // The second pass reads only entries, so the library's list can be given back before it.
  link.FreeMediaTypeList(list);
  // A second pass is needed because an entry may refer to a later one. With references 0, 3, 2 the
  // first entry is dropped, the second takes the slot name of the third, and the third that of the
  // second.
  for (Entry& entry : entries) {
    if (entry.baseReference < 1 || entry.baseReference > entries.size()) continue;
    entry.record.baseName = entries[entry.baseReference - 1].record.slotName;
    result->push_back(entry.record);
  }
  // The answer is 1 even when no record was kept: an empty result is still a successful read.
  return 1;
}

// Taking the common base lets both wrappers use this; address is written only once the lookup has
// succeeded.
bool AddressOf(ManagementAccess& access, const std::string& printerName, std::u16string* address) {
  std::string narrow;
  if (access.ResolveAddress(printerName, &narrow) != kDeviceOk) return false;
  *address = WideFromAnsi(narrow);
  return true;
}

}  // namespace

// ---- LinkFunctionSource ----

std::unique_ptr<LinkFunctionSource> LinkFunctionSource::Open(const std::string& printerName,
                                                             const std::string& community,
                                                             int* status) {
  auto link = std::make_unique<DeviceLink>();
  if (!link->Load()) {
    *status = kDeviceFailed;
    return nullptr;
  }
  *status = link->OpenDevice(printerName, community);
  // On failure the local link goes out of scope here, which closes and unloads what it had loaded.
  if (*status != kDeviceOk) return nullptr;
  // The constructor is private, so std::make_unique cannot call it.
  return std::unique_ptr<LinkFunctionSource>(new LinkFunctionSource(std::move(link)));
}

LinkFunctionSource::~LinkFunctionSource() { link_->CloseDevice(); }

bool LinkFunctionSource::PrinterAddress(const std::string& printerName, std::u16string* address) {
  return AddressOf(*link_, printerName, address);
}

int LinkFunctionSource::CustomMediaTypes(std::vector<CustomMediaType>* list) {
  return ReadLinkMediaTypes(*link_, list);
}

int LinkFunctionSource::InputTrays(std::vector<InputTrayRecord>* trays) {
  // Turns the query's bool into the 1 or 0 that the interface and DeviceSource::GetInputTrays use.
  return QueryInputTrays(*link_, trays) ? 1 : 0;
}

bool LinkFunctionSource::OptionCodes(std::vector<uint32_t>* codes) {
  return QueryOptionCodes(*link_, false, codes);
}

bool LinkFunctionSource::GenericOptionCodes(std::vector<uint32_t>* codes) {
  // The flag is the only difference from OptionCodes; both run the same query function.
  return QueryOptionCodes(*link_, true, codes);
}

bool LinkFunctionSource::Plugins(std::vector<std::u16string>* names) {
  return QueryPlugins(*link_, names);
}

bool LinkFunctionSource::SecurityPrint(bool* available) {
  return QuerySecurityPrint(*link_, available);
}

bool LinkFunctionSource::Memory(std::u16string* keyword) { return QueryMemory(*link_, keyword); }

// ---- ClientFunctionSource ----

std::unique_ptr<ClientFunctionSource> ClientFunctionSource::Open(const std::string& printerName,
                                                                 int* status) {
  auto client = std::make_unique<DeviceManagementClient>();
  if (!client->Load()) {
    *status = kDeviceFailed;
    return nullptr;
  }
  *status = client->OpenDevice(printerName);
  if (*status != kDeviceOk) return nullptr;
  return std::unique_ptr<ClientFunctionSource>(new ClientFunctionSource(std::move(client)));
}

ClientFunctionSource::~ClientFunctionSource() { client_->CloseDevice(); }

bool ClientFunctionSource::PrinterAddress(const std::string& printerName, std::u16string* address) {
  return AddressOf(*client_, printerName, address);
}

int ClientFunctionSource::CustomMediaTypes(std::vector<CustomMediaType>* list) {
  // Answering 1 rather than 0 makes DeviceSource store this empty list, and the update then
  // applies it to the items.
  list->clear();
  return 1;
}

int ClientFunctionSource::InputTrays(std::vector<InputTrayRecord>* trays) {
  return QueryInputTrays(*client_, trays) ? 1 : 0;
}

bool ClientFunctionSource::OptionCodes(std::vector<uint32_t>* codes) {
  return QueryOptionCodes(*client_, false, codes);
}

bool ClientFunctionSource::GenericOptionCodes(std::vector<uint32_t>* codes) {
  return QueryOptionCodes(*client_, true, codes);
}

bool ClientFunctionSource::Plugins(std::vector<std::u16string>* names) {
  return QueryPlugins(*client_, names);
}

bool ClientFunctionSource::SecurityPrint(bool* available) {
  return QuerySecurityPrint(*client_, available);
}

bool ClientFunctionSource::Memory(std::u16string* keyword) {
  return QueryMemory(*client_, keyword);
}

// ---- ClientInfoSource ----

std::unique_ptr<ClientInfoSource> ClientInfoSource::Open(const std::string& printerName,
                                                         int* status) {
  // Loads and opens a client separate from the one ClientFunctionSource holds, so neither source
  // depends on the other's lifetime.
  auto client = std::make_unique<DeviceManagementClient>();
  if (!client->Load()) {
    *status = kDeviceFailed;
    return nullptr;
  }
  *status = client->OpenDevice(printerName);
  if (*status != kDeviceOk) return nullptr;
  return std::unique_ptr<ClientInfoSource>(new ClientInfoSource(std::move(client)));
}

ClientInfoSource::~ClientInfoSource() { client_->CloseDevice(); }

std::u16string ClientInfoSource::ModelName(int* status) {
  std::u16string name;
  *status = QueryModelName(*client_, &name);
  return name;
}

bool ClientInfoSource::SupportsPclXl(int* status) {
  // A failed query also returns false; the caller tells it from a real no by status, as
  // CompareModel does when it picks 4, 5 or 6.
  bool supported = false;
  *status = QueryPclXl(*client_, &supported);
  return supported;
}

bool ClientInfoSource::IsMakersDevice(int* status) {
  *status = kDeviceOk;
  return true;
}

std::u16string ClientInfoSource::ColourMode(int* status) {
  std::u16string mode;
  *status = QueryColour(*client_, &mode);
  return mode;
}

std::u16string ClientInfoSource::PaperClass(int* status) {
  *status = kDeviceOk;
  return u"nota4";
}

}  // namespace capsdb
