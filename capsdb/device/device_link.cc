/*
 * Drives the device link library through a function table resolved at load time and manages three
 * connections: a device handle, a MIB module and a bidirectional port. Load must succeed first,
 * since the connections are opened through that table. For the port, OpenPort fills a second
 * table, QueryPort yields a result handle, and ReadBytes fetches raw data that the number and text
 * readers decode. Failures are reduced to kDeviceTimeout or kDeviceFailed, or to a plain false.
 * Unload closes all three connections before the library is released.
 */
#include "capsdb/device/device_link.h"

#include <cstring>

#include "capsdb/base/platform.h"
#include "capsdb/device/management_queries.h"

namespace capsdb {

namespace {

// Bidi reads larger than this are refused rather than allocated: no printer answer comes near
// it, and a broken size must not exhaust memory.
constexpr uint32_t kMaxPortValueBytes = 16u << 20;

bool IsPortTimeout(uint32_t error) {
  return error == 14 || error == 55 || error == 56 || error == 57;
}

// Wider than the port test: error 10 makes QueryPort return kDeviceTimeout but ReadPortText return
// kDeviceFailed.
bool IsQueryTimeout(uint32_t error) {
  return IsPortTimeout(error) || error == 10 || error == 101 || error == 102;
}

}  // namespace

// The two info errors count as a timeout only when infoCall is set; for other calls they are plain
// failures.
int ManagementStatus(uint32_t error, bool infoCall) {
  if (error == 0) return kDeviceOk;
  if (error == CDB_DEV_ERROR_TIMEOUT || error == CDB_DEV_ERROR_CANCELLED) return kDeviceTimeout;
  if (infoCall && (error == CDB_DEV_ERROR_INFO_BUSY || error == CDB_DEV_ERROR_INFO_RETRY)) {
    return kDeviceTimeout;
  }
  return kDeviceFailed;
}

// The length is bounded, so a fixed field filled to CDB_DEV_TEXT_MAX without a terminator is not
// read past its end. Null gives an empty string.
std::string BoundedText(const char* text) {
  if (!text) return std::string();
  return std::string(text, strnlen(text, CDB_DEV_TEXT_MAX));
}

DeviceLink::DeviceLink() = default;

DeviceLink::~DeviceLink() { Unload(); }

bool DeviceLink::Load() { return LoadBeside(platform::ModulePath()); }

bool DeviceLink::LoadBeside(const std::string& modulePath) {
  // Handles belong to the library that issued them, so they are closed before another one is
  // opened.
  Unload();
  library_ = OpenCompanionFunctions(platform::DeviceLinkLibraryPathFor(modulePath), &functions_);
  return library_ != nullptr;
}

// The close calls run through pointers into the library, so they must come before the table is
// cleared and the library released. Does nothing when no library is loaded.
void DeviceLink::Unload() {
  if (!library_) return;
  ClosePort();
  CloseDevice();
  CloseMib();
  functions_ = DeviceLinkFunctions();
  library_.reset();
}

int DeviceLink::GetMediaTypeList(uint32_t kind, uint32_t options, CDB_DevMediaTypeList** list) {
  if (!library_ || device_ == 0) return kDeviceFailed;
  return functions_.PMDevGetMediaTypeList(device_, kind, options, 0, list) == 0 ? kDeviceOk
                                                                                : kDeviceFailed;
}

void DeviceLink::FreeMediaTypeList(CDB_DevMediaTypeList* list) {
  // The list goes back to the library that allocated it, so it must be freed before Unload.
  if (library_ && list) functions_.PMDevFreeMediaTypeList(list, 0);
}

int DeviceLink::OpenDevice(const std::string& printerName, const std::string& community) {
  std::string address;
  const int resolved = AddressForOpen(printerName, &address);
  // A failed lookup passes its own status on, while a failed open below is reported as
  // kDeviceFailed.
  if (resolved != kDeviceOk) return resolved;
  uint32_t device = 0;
  if (functions_.PMDevOpenEx(address.c_str(), -1, 0, &device, 1, community.c_str()) != 0) {
    return kDeviceFailed;
  }
  return Connected(device);
}

// The MIB request calls signal success with 1, unlike the PMDev calls, which use 0.
bool DeviceLink::EndCommunication() {
  return library_ && functions_.MIBEndCommunication(mib_) == 1;
}

// Uses the address that OpenMib stored, so OpenMib has to come first.
bool DeviceLink::SetupCommunication(const std::string& oid, const std::string& community) {
  return library_ && functions_.MIBSetupCommunication(mib_, printerAddress_.c_str(),
                                                      community.c_str(), oid.c_str(), 0, 0) == 1;
}

bool DeviceLink::RequestValue(char* buffer, uint32_t size) {
  return library_ &&
         functions_.MIBRequestValue(mib_, CDB_DEV_MIB_GET_REQUEST, buffer, size, 0) == 1;
}

bool DeviceLink::RequestDwordValue(uint32_t* value) {
  return library_ && functions_.MIBRequestdwValue(mib_, CDB_DEV_MIB_GET_REQUEST, value, 0) == 1;
}

uint32_t DeviceLink::ValueCount(uint32_t first, uint32_t second) {
  if (!library_ || !mibLoaded_) return 0;
  const int32_t count = functions_.GetValueNum(mib_, first, second);
  // A negative count becomes 0; cast directly, -1 would turn into 4294967295.
  return count > 0 ? static_cast<uint32_t>(count) : 0;
}

bool DeviceLink::RequestValues(char** buffers, uint32_t size, uint32_t count) {
  if (!library_) return false;
  // The library takes the address of the array pointer; passing a local copy keeps the caller's
  // pointer unchanged.
  char** array = buffers;
  return functions_.MIBRequestValueEX(mib_, &array, size, count) == 1;
}

bool DeviceLink::RequestDwordValues(uint32_t* values, uint32_t count) {
  if (!library_) return false;
  uint32_t* array = values;
  return functions_.MIBRequestdwValueEX(mib_, &array, count) == 1;
}

int DeviceLink::OpenMib(const std::string& printerName) {
  const int resolved = ResolveAddress(printerName, &printerAddress_);
  if (resolved != kDeviceOk) return resolved;
  // The handle is stored only after the module has loaded, so mib_ and mibLoaded_ change together.
  uint32_t mib = 0;
  if (functions_.MIBLoadModule(&mib) == 0) return kDeviceFailed;
  mib_ = mib;
  mibLoaded_ = true;
  return kDeviceOk;
}

void DeviceLink::CloseMib() {
  if (library_ && mibLoaded_) functions_.MIBUnloadModule(mib_);
  mibLoaded_ = false;
  mib_ = 0;
}

// Returns kDeviceOk with the flag set for the two fuller ready states and cleared for the basic
// one. In other cases the flag is not written.
int DeviceLink::OpenPort(const std::string& printerName, const std::string& community, bool* flag) {
  if (!library_) return kDeviceFailed;
  portApi_ = CDB_BidiPortApi();
  functions_.ZorelInitializeBidiApiV2W(&portApi_);
  const std::u16string widePrinter = WideFromAnsi(printerName);
  const std::u16string wideCommunity = WideFromAnsi(community);
  uint32_t port = 0;
  uint32_t state = 0;
  const int32_t opened =
      functions_.ZorelOpenPort2ExW(widePrinter.c_str(), &port, &state, 1, wideCommunity.c_str());
  if (opened != 1) {
    // A failed open may still hand back a port. It is closed directly because ClosePort acts only
    // once portOpen_ is set.
    if (port != 0 && portApi_.closePort) portApi_.closePort(port);
    return kDeviceFailed;
  }
  // Set before the check below, because PortUsable tests portOpen_ and ClosePort needs both
  // values.
  port_ = port;
  portOpen_ = true;
  // A port whose table lacks an entry we call cannot be used; close it rather than call null.
  if (!PortUsable()) {
    ClosePort();
    return kDeviceFailed;
  }
  if (state == CDB_BIDI_STATE_READY_FULL || state == CDB_BIDI_STATE_READY) {
    *flag = true;
    return kDeviceOk;
  }
  if (state == CDB_BIDI_STATE_READY_BASIC) {
    *flag = false;
    return kDeviceOk;
  }
  // The port is open but not ready. It stays open until ClosePort or Unload, so a caller that
  // gives up must do one of these.
  return kDeviceTimeout;
}

bool DeviceLink::PortUsable() const {
  return library_ && portOpen_ && portApi_.closePort && portApi_.queryGroup && portApi_.readText &&
         portApi_.readValue && portApi_.lastError;
}

// Without an error function the result is 0, which neither timeout test matches, so the failure is
// reported as kDeviceFailed.
uint32_t DeviceLink::PortError() const { return portApi_.lastError ? portApi_.lastError() : 0; }

// Clearing the mark makes repeated calls harmless, which matters because owners and Unload both
// call this.
void DeviceLink::ClosePort() {
  if (library_ && portOpen_ && portApi_.closePort) portApi_.closePort(port_);
  portOpen_ = false;
  port_ = 0;
}

int DeviceLink::QueryPort(uint32_t* result, uint32_t group) {
  if (!PortUsable()) return kDeviceFailed;
  uint32_t groupInOut = group;
  // Non-zero means success here. The library gets a copy of the group to write to, and the value
  // it leaves there is not used.
  if (portApi_.queryGroup(port_, result, group, &groupInOut) != 0) return kDeviceOk;
  return IsQueryTimeout(PortError()) ? kDeviceTimeout : kDeviceFailed;
}

int DeviceLink::ReadBytes(uint32_t result, uint32_t id, std::vector<uint8_t>* bytes) {
  if (!PortUsable()) return kDeviceFailed;
  uint32_t size = 0;
  // The first call passes no buffer and only asks for the size. If the size stays 0 the result is
  // kDeviceOk with no bytes, so callers that need data must check for an empty list.
  portApi_.readValue(result, id, nullptr, 0, &size);
  bytes->clear();
  if (size == 0) return kDeviceOk;
  if (size > kMaxPortValueBytes) return kDeviceFailed;
  bytes->resize(size);
  uint32_t written = size;
  if (portApi_.readValue(result, id, bytes->data(), size, &written) == -1) {
    bytes->clear();
    return kDeviceFailed;
  }
  // The second call may deliver less than announced; the unused tail is cut off so that its zeros
  // are not taken for data.
  if (written < size) bytes->resize(written);
  return kDeviceOk;
}

// Appends whole four-byte values in the machine's byte order and drops a shorter tail: 10 bytes
// give two values. The caller clears the list if it needs a fresh one.
int DeviceLink::ReadDwords(uint32_t result, uint32_t id, std::vector<uint32_t>* values) {
  std::vector<uint8_t> bytes;
  const int status = ReadBytes(result, id, &bytes);
  if (status != kDeviceOk) return status;
  for (size_t offset = 0; offset + 4 <= bytes.size(); offset += 4) {
    uint32_t value = 0;
    // Copied rather than cast, since a byte buffer may not be read through a uint32_t pointer.
    std::memcpy(&value, bytes.data() + offset, 4);
    values->push_back(value);
  }
  return kDeviceOk;
}

// Splits a list of zero-terminated strings that an extra zero ends: the bytes A 0 B 0 0 give "A"
// and "B". A last string without its terminator is not added, so A 0 B gives only "A".
int DeviceLink::ReadTexts(uint32_t result, uint32_t id, std::vector<std::string>* texts) {
  std::vector<uint8_t> bytes;
  const int status = ReadBytes(result, id, &bytes);
  if (status != kDeviceOk) return status;
  std::string current;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != 0) {
      current.push_back(static_cast<char>(bytes[i]));
      continue;
    }
    texts->push_back(current);
    current.clear();
    if (i + 1 < bytes.size() && bytes[i + 1] == 0) break;
  }
  return kDeviceOk;
}

int DeviceLink::ReadText(uint32_t result, uint32_t id, std::string* text) {
  std::vector<uint8_t> bytes;
  const int status = ReadBytes(result, id, &bytes);
  if (status != kDeviceOk) return status;
  // Stops at the first zero byte, or takes every byte when there is none.
  size_t length = 0;
  while (length < bytes.size() && bytes[length] != 0) ++length;
  text->assign(reinterpret_cast<const char*>(bytes.data()), length);
  return kDeviceOk;
}

int DeviceLink::ReadPortText(std::string* text) {
  if (!PortUsable()) return kDeviceFailed;
  CDB_WCHAR buffer[CDB_DEV_PORT_TEXT_MAX] = {};
  if (portApi_.readText(port_, 0, buffer, CDB_DEV_PORT_TEXT_MAX) == 0) {
    return IsPortTimeout(PortError()) ? kDeviceTimeout : kDeviceFailed;
  }
  // The scan is bounded by the buffer size, so a text that fills the buffer needs no terminator.
  size_t length = 0;
  while (length < CDB_DEV_PORT_TEXT_MAX && buffer[length] != 0) ++length;
  std::string narrow;
  // A name that cannot be converted becomes empty while the status stays kDeviceOk, because the
  // read itself succeeded.
  if (!platform::FromUtf16(std::u16string(buffer, length), platform::kThreadAnsiCodePage,
                           &narrow)) {
    narrow.clear();
  }
  *text = std::move(narrow);
  return kDeviceOk;
}

}  // namespace capsdb
