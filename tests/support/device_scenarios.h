// Helpers for the end-to-end device tests: the built library driven through its exports with
// the stand-in companion libraries, a printer scenario file with its call log, and a driver-
// side object (in-memory store, host strings naming the scenario) around one CDB_ handle.
// DeviceTestLibrary is process-wide and never unloaded; PrinterScenario owns its folder;
// ScenarioDriver owns its handle and must not outlive the library or its store.
#ifndef CAPSDB_TESTS_SUPPORT_DEVICE_SCENARIOS_H_
#define CAPSDB_TESTS_SUPPORT_DEVICE_SCENARIOS_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capsdb/capsdb.h"
#include "support/description_fixtures.h"

namespace capsdb::testing {

// A copy of the built libvomelqcd.so in a private folder, beside the test descriptions
// (the archive libvomelqcd.psz) and, unless made without, a link to the stand-in
// libvomelqcb.so. A copy, not a link, so that no other load of the built library in the process
// is mistaken for this one. The stand-in libDVMApi.so is found through the test binary's rpath.
class DeviceTestLibrary {
 public:
  static DeviceTestLibrary& WithStandIns();
  static DeviceTestLibrary& WithoutDeviceLink();
  // With the stand-ins, but an archive without the generic model.
  static DeviceTestLibrary& WithoutGenericModel();

  decltype(&CDB_CreateObject) CreateObject = nullptr;
  decltype(&CDB_ReleaseObject) ReleaseObject = nullptr;
  decltype(&CDB_DoUpdateNow) DoUpdateNow = nullptr;
  decltype(&CDB_GetItem) GetItem = nullptr;
  decltype(&CDB_GetItemCurrentValue) GetItemCurrentValue = nullptr;
  decltype(&CDB_SetItemCurrentValue) SetItemCurrentValue = nullptr;
  decltype(&CDB_ResetItemCurrentValue) ResetItemCurrentValue = nullptr;
  decltype(&CDB_GetModelName) GetModelName = nullptr;
  decltype(&CDB_ReleaseList) ReleaseList = nullptr;
  decltype(&CDB_ReleaseStream) ReleaseStream = nullptr;

  ~DeviceTestLibrary();
  DeviceTestLibrary(const DeviceTestLibrary&) = delete;
  DeviceTestLibrary& operator=(const DeviceTestLibrary&) = delete;

  bool loaded() const { return CreateObject != nullptr; }
  const std::string& error() const { return error_; }

 private:
  DeviceTestLibrary(bool with_device_link, bool with_generic_model);
  std::string folder_;
  std::string error_;
};

// The test descriptions in the archive: two described models and the generic one.
inline constexpr char kScenarioModel[] = "Zorel Scenario S100";
inline constexpr char kOtherScenarioModel[] = "Zorel Scenario S200";
inline constexpr char kGenericModel[] = "Zorel Printer";

// A scenario file written from JSON text, with "call_log" pointing into the same folder.
class PrinterScenario {
 public:
  explicit PrinterScenario(const std::string& json);
  const std::string& path() const { return path_; }
  // Every line of the call log, in order.
  std::vector<std::string> Calls() const;
  // The lines that start with the route and function, e.g. "link MIBSetupCommunication".
  std::vector<std::string> Calls(const std::string& route_and_function) const;
  // Route and function of every line ("link PMDevOpenEx"), in order.
  std::vector<std::string> Functions() const;
  void ClearCalls() const;

 private:
  ScratchDirectory directory_;
  std::string path_;
  std::string log_;
};

// A driver's per-printer store of named values, in memory.
class MemoryStore {
 public:
  DataStoreCallbacks Callbacks();
  std::optional<std::string> Get(const std::u16string& name) const;
  void Put(const std::u16string& name, std::string bytes) { values_[name] = std::move(bytes); }
  // How often the library wrote that name.
  int Writes(const std::u16string& name) const {
    const auto found = writes_.find(name);
    return found == writes_.end() ? 0 : found->second;
  }

 private:
  static int32_t SetData(void* context, const CDB_WCHAR* name, const void* data, uint32_t size);
  static int32_t GetData(void* context, const CDB_WCHAR* name, void* buffer, uint32_t size,
                         uint32_t* required);
  std::map<std::u16string, std::string> values_;
  std::map<std::u16string, int> writes_;
};

struct OptionState {
  std::string name;
  std::string displayName;
  bool disabled = false;
};

struct ItemState {
  std::string value;
  bool constrained = false;
  bool hidden = false;
  std::vector<OptionState> options;
  const OptionState* option(const std::string& name) const;
};

// One object of the library for a model, with host strings that name a printer (a scenario
// path) and a community (absent: the getter answers null).
class ScenarioDriver {
 public:
  ScenarioDriver(const std::string& model, const std::string& printer,
                 std::optional<std::string> community = std::nullopt, MemoryStore* store = nullptr,
                 DeviceTestLibrary& library = DeviceTestLibrary::WithStandIns());
  ~ScenarioDriver();
  ScenarioDriver(const ScenarioDriver&) = delete;
  ScenarioDriver& operator=(const ScenarioDriver&) = delete;

  bool created() const { return handle_ != nullptr; }
  int Update();
  std::string Model() const;
  // Null when the item does not exist.
  std::optional<std::string> Value(const std::string& name) const;
  std::optional<ItemState> Item(const std::string& name) const;
  bool Set(const std::string& name, const std::string& value, int mode = 0);

 private:
  static CDB_WCHAR* Copy(const std::optional<std::u16string>& text);
  static CDB_WCHAR* PrinterName(void* context);
  static CDB_WCHAR* CommunityName(void* context);
  static void Release(CDB_WCHAR* text);

  DeviceTestLibrary& library_;
  std::optional<std::u16string> printer_;
  std::optional<std::u16string> community_;
  DataStoreCallbacks store_{};
  HostStringCallbacks host_{};
  CDB_HANDLE handle_ = nullptr;
};

// The stored form of custom media types ("CDB_CUSTOM_MEDIA_TYPE"): UTF-16LE bytes of the text.
std::string Utf16LeBytes(const std::u16string& text);

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_DEVICE_SCENARIOS_H_
