/*
 * Builds a small description archive from XML strings, puts it in a temporary folder beside a copy
 * of the built library, loads that copy and drives it through its CDB_ exports. DeviceTestLibrary
 * comes first, since ScenarioDriver calls through the function pointers it resolves; when loading
 * fails the driver keeps a null handle and its methods answer without calling the library. The
 * driver's host callbacks name a scenario file as the printer, and PrinterScenario reads back the
 * call log which that file points to. MemoryStore takes part through its own pair of callbacks and
 * shows afterwards what was stored.
 */
#include "support/device_scenarios.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>

#include "capsdb/base/platform.h"
#include "support/test_paths.h"
#include "support/zip_writer.h"

namespace capsdb::testing {

namespace fs = std::filesystem;

namespace {

// One option of a pick-one item, with the elements it holds (codes, plug-in functions).
struct Choice {
  const char* name;
  // Must not be null: PickOne looks at the first character to decide whether the option has
  // content.
  const char* inner = "";
};

// Names, category and default go into the XML without escaping, so they must hold no quotes or
// markup characters. The inner text of a choice is meant to be markup and is pasted as it stands.
std::string PickOne(const std::string& name, const char* category, const char* default_value,
                    int priority, std::initializer_list<Choice> choices, bool hidden = false) {
  std::string xml = "\n  <item name=\"" + name + "\" category=\"" + category +
                    "\" type=\"pickone\" default=\"" + default_value + "\"" +
                    (hidden ? " hidden=\"yes\"" : "") + " priority=\"" + std::to_string(priority) +
                    "\">";
  for (const Choice& choice : choices) {
    xml += std::string("\n    <pickone name=\"") + choice.name + "\"";
    xml += *choice.inner ? std::string(">") + choice.inner + "</pickone>" : std::string("/>");
  }
  return xml + "\n  </item>";
}

// The items every model of the archive has, with that model's codes, sizes and trays.
std::string DuplexUnit(const char* installed_codes) {
  // The codes hang on "installed" only, so "notinstalled" has nothing of its own to be matched by.
  return PickOne("duplexunit", "option", "notinstalled", 10,
                 {{"notinstalled"}, {"installed", installed_codes}});
}

std::string Memory(const char* default_size, std::initializer_list<Choice> sizes) {
  return PickOne("memory", "option", default_size, 10, sizes);
}

std::string PaperSettings(std::initializer_list<Choice> trays,
                          std::initializer_list<Choice> sizes) {
  // The defaults are fixed here, so every caller's lists must contain tray1 and a4.
  return PickOne("printer_securityprint", "feature", "off", 20, {{"off"}, {"on"}}, true) +
         PickOne("papersettings_inputtray", "feature", "tray1", 30, trays, true) +
         PickOne("papersettings_papersize", "feature", "a4", 30, sizes, true);
}

// The database's own model: device options with management and local codes, a plug-in
// option, memory, security print, trays for the paper settings, and custom media types.
std::string S100Items() {
  // The options differ on purpose in how they carry codes: "booklet" has two management codes (402
  // and 405) for one local code, both hard disk options have codes of their own, and "fips" needs
  // the plug-in function of "basic" plus a second one. The custom media type item is written out
  // by hand because PickOne can only make pick-one items.
  return DuplexUnit(R"(<option id="201"/><localoption id="21"/>)") +
         PickOne("finisher", "option", "none", 10,
                 {{"none"},
                  {"shift", R"(<option id="401"/><localoption id="41"/>)"},
                  {"booklet", R"(<option id="402"/><option id="405"/><localoption id="42"/>)"}}) +
         PickOne("harddisk", "option", "off", 10,
                 {{"on", R"(<option id="501"/><localoption id="51"/>)"},
                  {"off", R"(<option id="502"/><localoption id="52"/>)"}}) +
         Memory("256mb", {{"256mb"}, {"512mb"}, {"1024mb"}}) +
         PickOne("cryptunit", "plugin", "none", 10,
                 {{"none"},
                  {"basic", R"(<plgfunc id="ZorelCrypt"/>)"},
                  {"fips", R"(<plgfunc id="ZorelCrypt"/><plgfunc id="ZorelFips"/>)"}}) +
         PaperSettings({{"tray1"}, {"tray2"}, {"tray3"}, {"tray3lct"}, {"bypasstray"}},
                       {{"a3"}, {"a4"}, {"letter"}, {"custompapersize"}}) +
         R"(
  <item name="custommediatype_info" category="feature" type="string" default="" hidden="yes" priority="5">
    <string min="0" max="4096" chartype="nocheck"/>
  </item>)" +
         PickOne("standardpages_mediatype", "feature", "plain", 80,
                 {{"plain"}, {"thick"}, {"recycled"}, {"+custom1"}, {"+custom2"}, {"+custom3"}});
}

// Another described model the printer may turn out to be.
std::string S200Items() {
  // The duplex unit has the same codes as in the S100 items, while memory lacks 256mb and starts
  // at 512mb, and the stapler exists in this model alone. A change of model therefore shows both
  // in values and in which items exist.
  return DuplexUnit(R"(<option id="201"/><localoption id="21"/>)") +
         Memory("512mb", {{"512mb"}, {"1024mb"}}) +
         PickOne("s200_stapler", "feature", "off", 40, {{"off"}, {"on"}});
}

// The generic model, limited by what the printer reports about itself.
std::string GenericItems() {
  std::string xml =
      PickOne("geneinneritem_modelcolortype", "feature", "color", 5, {{"color"}, {"monochrome"}},
              true) +
      PickOne("geneinneritem_maxpapersize", "feature", "nota4", 5, {{"nota4"}, {"a4"}}, true);
  // Yields one on/off item for each tray, such as geneinneritem_inputtray_tray1. The list has to
  // stay in step with the trays given to PaperSettings below.
  for (const char* tray : {"tray1", "tray2", "bypasstray"}) {
    xml += PickOne(std::string("geneinneritem_inputtray_") + tray, "feature", "on", 5,
                   {{"on"}, {"off"}}, true);
  }
  return xml + DuplexUnit(R"(<option id="1001"/>)") + Memory("256mb", {{"256mb"}}) +
         PaperSettings({{"tray1"}, {"tray2"}, {"bypasstray"}}, {{"a3"}, {"a4"}, {"letter"}});
}

std::string Utf8(const CDB_WCHAR* text) {
  // Null becomes an empty string, so a caller that must tell the two apart has to test the pointer
  // first, as ScenarioDriver::Value does.
  return text ? platform::Utf8FromUtf16(std::u16string_view(text)) : std::string();
}

std::u16string Utf16(const std::string& text) { return platform::Utf16FromUtf8(text); }

// Releases a record list or string of the library when the copy is done.
template <typename Release, typename T>
struct Returned {
  // Filled by brace initialisation, so the order matters: first the function, then the block. A
  // copy of this object would release the block a second time.
  Release release;
  T* value;
  // Runs after the return value of the enclosing function has been built, so text converted from
  // the block is already copied when the block goes.
  ~Returned() {
    if (value) release(value);
  }
};

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as empty, so a call log that does not exist yet simply
  // means no calls.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

DeviceTestLibrary& DeviceTestLibrary::WithStandIns() {
  // Built on the first call and kept until the process ends. Each of the three variants has a
  // folder and a library copy of its own.
  static DeviceTestLibrary library(true, true);
  return library;
}

DeviceTestLibrary& DeviceTestLibrary::WithoutDeviceLink() {
  static DeviceTestLibrary library(false, true);
  return library;
}

DeviceTestLibrary& DeviceTestLibrary::WithoutGenericModel() {
  static DeviceTestLibrary library(true, false);
  return library;
}

// A step that fails notes its error and returns, which leaves the function pointers null and
// loaded() false. The library copy, the link and the archive are all in place before the library
// is loaded, so its code never runs beside a half-filled folder.
DeviceTestLibrary::DeviceTestLibrary(bool with_device_link, bool with_generic_model) {
  const char* tmpdir = getenv("TMPDIR");
  std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/capsdb-device-XXXXXX";
  // mkdtemp replaces the six X characters in place, hence the writable buffer. The folder name is
  // kept only after success, so the destructor removes nothing that was not created here.
  if (!mkdtemp(pattern.data())) {
    error_ = "cannot create " + pattern;
    return;
  }
  folder_ = pattern;
  const fs::path built = fs::path(capsdb::testing::BinaryPath("")) / "lib";
  const std::string library = folder_ + "/libvomelqcd.so";
  std::error_code code;
  fs::copy_file(built / "libvomelqcd.so", library, code);
  // Both steps share one error code, and the link is skipped after a failed copy, so the first
  // failure is the one reported.
  if (!code && with_device_link) {
    fs::create_symlink(built / "libvomelqcb.so", folder_ + "/libvomelqcb.so", code);
  }
  if (code) {
    error_ = "cannot prepare " + folder_ + ": " + code.message();
    return;
  }
  std::vector<ZipEntry> entries = {
      {"InnerData.psd", InnerXml("")},
      {"s100.psd", ModelXml(kScenarioModel, S100Items())},
      {"s200.psd", ModelXml(kOtherScenarioModel, S200Items())},
  };
  if (with_generic_model)
    entries.push_back({"generic.psd", ModelXml(kGenericModel, GenericItems())});
  if (!WriteZip(folder_ + "/libvomelqcd.psz", entries)) {
    error_ = "cannot write the test archive";
    return;
  }
  // Kept loaded for the life of the process; the folder goes with the static object.
  void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    // dlerror describes the latest failure of the dl functions, so its text is copied before any
    // other of them is called.
    error_ = dlerror();
    return;
  }
// Each member is named like its export without the prefix, so GetItem is looked up as CDB_GetItem.
// The cast takes its type from the member, which the header in turn declares from the export
// itself.
#define CAPSDB_RESOLVE(name) name = reinterpret_cast<decltype(name)>(dlsym(module, "CDB_" #name));
  CAPSDB_RESOLVE(ReleaseObject)
  CAPSDB_RESOLVE(DoUpdateNow)
  CAPSDB_RESOLVE(GetItem)
  CAPSDB_RESOLVE(GetItemCurrentValue)
  CAPSDB_RESOLVE(SetItemCurrentValue)
  CAPSDB_RESOLVE(ResetItemCurrentValue)
  CAPSDB_RESOLVE(GetModelName)
  CAPSDB_RESOLVE(ReleaseList)
  CAPSDB_RESOLVE(ReleaseStream)
  CAPSDB_RESOLVE(CreateObject)
#undef CAPSDB_RESOLVE
}

DeviceTestLibrary::~DeviceTestLibrary() {
  // The overload with an error code is used because a destructor must not throw. Removing the file
  // of a loaded library is possible on Linux, where the mapping stays usable.
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

PrinterScenario::PrinterScenario(const std::string& json) {
  path_ = directory_.File("printer.json");
  log_ = directory_.File("calls.log");
  // The log is named first, so that the rest of the text stays exactly as the test wrote it.
  const size_t brace = json.find('{');
  std::string text = json;
  // The inserted entry ends with a comma, so the object in the test's text needs at least one
  // member of its own. Text without a brace is written unchanged.
  if (brace != std::string::npos) {
    text.insert(brace + 1, "\"call_log\": \"" + log_ + "\",");
  }
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // driver can be pointed at it.
  std::ofstream(path_, std::ios::binary) << text;
}

std::vector<std::string> PrinterScenario::Calls() const {
  std::vector<std::string> lines;
  // The log is read anew on each call, so lines added since the last look are included.
  std::istringstream in(ReadFile(log_));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> PrinterScenario::Calls(const std::string& route_and_function) const {
  std::vector<std::string> lines;
  for (const std::string& line : Calls()) {
    // Accepts the exact text or the text followed by a space, so "link PMDevOpen" does not pick up
    // "link PMDevOpenEx ...". Searching backwards from position 0 is a plain starts-with test.
    if (line == route_and_function || line.rfind(route_and_function + " ", 0) == 0) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> PrinterScenario::Functions() const {
  std::vector<std::string> functions;
  for (const std::string& line : Calls()) {
    // In "link PMDevClose 11" the spaces are at 4 and 15, which leaves "link PMDevClose". A line
    // without a second space is kept whole, because substr takes npos as "to the end"; a missing
    // first space is passed on, since npos + 1 would wrap round to 0.
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    functions.push_back(line.substr(0, second));
  }
  return functions;
}

void PrinterScenario::ClearCalls() const { std::ofstream(log_, std::ios::trunc); }

DataStoreCallbacks MemoryStore::Callbacks() {
  DataStoreCallbacks callbacks{};
  // The callbacks find the store by this address, so it must neither move nor end while they are
  // in use.
  callbacks.context = this;
  callbacks.setData = &MemoryStore::SetData;
  callbacks.getData = &MemoryStore::GetData;
  return callbacks;
}

std::optional<std::string> MemoryStore::Get(const std::u16string& name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

int32_t MemoryStore::SetData(void* context, const CDB_WCHAR* name, const void* data,
                             uint32_t size) {
  auto* self = static_cast<MemoryStore*>(context);
  // Null data is accepted with size 0, which stores an empty value; Get then returns an empty
  // string, not an absent one.
  if (!name || (!data && size > 0)) return 0;
  self->values_[name] = size ? std::string(static_cast<const char*>(data), size) : std::string();
  // Counts each accepted write, even of an unchanged value. Refused writes and values placed with
  // Put are not counted.
  ++self->writes_[name];
  return 1;
}

// As the tool's store: a buffer smaller than the value gets nothing, only the size.
int32_t MemoryStore::GetData(void* context, const CDB_WCHAR* name, void* buffer, uint32_t size,
                             uint32_t* required) {
  auto* self = static_cast<MemoryStore*>(context);
  if (!name) return 0;
  const auto found = self->values_.find(name);
  if (found == self->values_.end()) return 0;
  const std::string& bytes = found->second;
  // Set before the buffer is looked at, so every caller that finds the name learns the size. For a
  // 6-byte value a null buffer gives 1, a 4-byte buffer gives 0, both with required = 6, and an
  // 8-byte buffer receives the 6 bytes.
  if (required) *required = static_cast<uint32_t>(bytes.size());
  if (!buffer) return 1;
  if (size < bytes.size()) return 0;
  std::memcpy(buffer, bytes.data(), bytes.size());
  return 1;
}

// The result points into options, so it is valid only while this ItemState lives and its list is
// unchanged.
const OptionState* ItemState::option(const std::string& name) const {
  for (const OptionState& candidate : options) {
    if (candidate.name == name) return &candidate;
  }
  return nullptr;
}

ScenarioDriver::ScenarioDriver(const std::string& model, const std::string& printer,
                               std::optional<std::string> community, MemoryStore* store,
                               DeviceTestLibrary& library)
    : library_(library), printer_(Utf16(printer)) {
  if (community) community_ = Utf16(*community);
  // Leaves the handle null, which keeps every other method away from the unresolved function
  // pointers.
  if (!library_.loaded()) return;
  if (store) store_ = store->Callbacks();
  // The callbacks come back to this object through its address, and the library is given the
  // addresses of the members store_ and host_; this is why the driver cannot be copied.
  host_.context = this;
  host_.getPrinterName = &ScenarioDriver::PrinterName;
  host_.getCommunityName = &ScenarioDriver::CommunityName;
  host_.releaseString = &ScenarioDriver::Release;
  const std::u16string wide_model = Utf16(model);
  handle_ = library_.CreateObject(wide_model.c_str(), store ? &store_ : nullptr, &host_, u"tester",
                                  0, 0, nullptr);
}

ScenarioDriver::~ScenarioDriver() {
  // Runs before the members are destroyed, so host strings and store callbacks still work during
  // the release.
  if (handle_) library_.ReleaseObject(handle_);
}

int ScenarioDriver::Update() { return handle_ ? library_.DoUpdateNow(handle_) : -1; }

std::string ScenarioDriver::Model() const {
  if (!handle_) return {};
  Returned<decltype(library_.ReleaseStream), CDB_WCHAR> name{library_.ReleaseStream,
                                                             library_.GetModelName(handle_)};
  return Utf8(name.value);
}

std::optional<std::string> ScenarioDriver::Value(const std::string& name) const {
  if (!handle_) return std::nullopt;
  const std::u16string wide = Utf16(name);
  Returned<decltype(library_.ReleaseStream), CDB_WCHAR> value{
      library_.ReleaseStream, library_.GetItemCurrentValue(handle_, wide.c_str())};
  // An item without a value here is absent, while an empty text is returned as an empty string.
  if (!value.value) return std::nullopt;
  return Utf8(value.value);
}

std::optional<ItemState> ScenarioDriver::Item(const std::string& name) const {
  if (!handle_) return std::nullopt;
  const std::u16string wide = Utf16(name);
  CDB_ItemRecord* record = library_.GetItem(handle_, wide.c_str());
  // Set up before the null test, as a null record is skipped on release. All that the caller gets
  // is copied into ItemState before the record goes.
  Returned<decltype(library_.ReleaseList), void> guard{library_.ReleaseList, record};
  if (!record) return std::nullopt;
  ItemState state;
  state.value = Utf8(record->currentValue);
  state.constrained = record->constrained != 0;
  state.hidden = record->hidden != 0;
  uint32_t tag = 0;
  // The type data starts with a tag that says which record it is, so the tag is read as bytes
  // before the pointer is cast. For tags other than the pick record the option list stays empty.
  if (record->typeData) std::memcpy(&tag, record->typeData, sizeof tag);
  if (tag == CDB_TAG_PICK) {
    for (auto* pick = static_cast<const CDB_PickRecord*>(record->typeData); pick;
         pick = pick->next) {
      state.options.push_back({Utf8(pick->name), Utf8(pick->displayName), pick->disabled != 0});
    }
  }
  return state;
}

bool ScenarioDriver::Set(const std::string& name, const std::string& value, int mode) {
  if (!handle_) return false;
  const std::u16string wide_name = Utf16(name);
  const std::u16string wide_value = Utf16(value);
  // Any result other than 1 counts as a refusal.
  return library_.SetItemCurrentValue(handle_, wide_name.c_str(), wide_value.c_str(), mode) == 1;
}

CDB_WCHAR* ScenarioDriver::Copy(const std::optional<std::u16string>& text) {
  if (!text) return nullptr;
  // One unit more than the text, for the terminator that c_str supplies to the copy. The array
  // must come back through Release, which matches this new[]; an absent text gives null and
  // allocates nothing.
  auto* copy = new CDB_WCHAR[text->size() + 1];
  std::memcpy(copy, text->c_str(), (text->size() + 1) * sizeof(CDB_WCHAR));
  return copy;
}

CDB_WCHAR* ScenarioDriver::PrinterName(void* context) {
  return Copy(static_cast<ScenarioDriver*>(context)->printer_);
}

CDB_WCHAR* ScenarioDriver::CommunityName(void* context) {
  return Copy(static_cast<ScenarioDriver*>(context)->community_);
}

void ScenarioDriver::Release(CDB_WCHAR* text) { delete[] text; }

std::string Utf16LeBytes(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) {
    // Low byte first whatever the machine's own order: 0x20AC gives AC, then 20. Neither a byte
    // order mark nor a terminator is added, and a surrogate pair takes four bytes.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

}  // namespace capsdb::testing
