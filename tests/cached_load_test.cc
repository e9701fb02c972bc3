// Objects created through the exported functions from the description cache must be the same
// objects that an XML read gives: every exported view agrees, before and after a JSON batch set,
// for the sample models, generated models and a model with a customisation document. The
// store is written by the test, so it also pins when the cache is used and when it is not.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capsdb/base/platform.h"
#include "capsdb/base/serial_stream.h"
#include "capsdb/capsdb.h"
#include "capsdb/psd/description_cache.h"
#include "capsdb/psd/description_checksum.h"
#include "support/description_fixtures.h"
#include "support/model_generator.h"
#include "support/test_paths.h"

namespace capsdb {
namespace {

using testing::Quote;

std::u16string Wide(const std::string& text) { return platform::Utf16FromUtf8(text); }
// A null pointer gets a text of its own, so a null in one view and an empty string in the other
// count as a difference.
std::string Narrow(const CDB_WCHAR* text) { return text ? Quote(text) : std::string("(null)"); }

// The caller's store: named blobs in memory, with a count of the description cache writes.
class MemoryStore {
 public:
  // The callbacks carry the address of this object, so it must stay where it is while the library
  // uses them. A copy would still point at the original.
  MemoryStore() {
    callbacks_.context = this;
    callbacks_.setData = &MemoryStore::Set;
    callbacks_.getData = &MemoryStore::Get;
  }
  const DataStoreCallbacks* callbacks() const { return &callbacks_; }
  // Writes past the callback and so is not counted, which lets a test plant a cache blob and still
  // expect cacheWrites() to start at 0.
  void Put(const std::u16string& name, std::string bytes) { values_[name] = std::move(bytes); }
  std::string Value(const std::u16string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::string() : it->second;
  }
  int cacheWrites() const { return cacheWrites_; }

 private:
  static int32_t Set(void* context, const CDB_WCHAR* name, const void* data, uint32_t size) {
    auto* self = static_cast<MemoryStore*>(context);
    const std::u16string key(name);
    // Only the description cache is counted. Other values that the library may store under other
    // names must not disturb the counts the tests rely on.
    if (key == u"CDB_SERIALIZEDPSD") ++self->cacheWrites_;
    // The size is passed on because the blob is binary and may hold zero bytes, at which a plain C
    // string would end.
    self->values_[key] = std::string(static_cast<const char*>(data), size);
    return 1;
  }
  // Serves a two-step protocol: a call with a null buffer asks for the size, and a second call
  // with a large enough buffer fetches the bytes. An unknown name gives 0 and leaves *required
  // alone.
  static int32_t Get(void* context, const CDB_WCHAR* name, void* buffer, uint32_t size,
                     uint32_t* required) {
    auto* self = static_cast<MemoryStore*>(context);
    auto it = self->values_.find(name);
    if (it == self->values_.end()) return 0;
    *required = static_cast<uint32_t>(it->second.size());
    // For a blob of 100 bytes, a null buffer returns 1 with *required at 100, a buffer of 50
    // returns 0 with nothing copied, and one of 100 goes on to the copy.
    if (buffer == nullptr || size < it->second.size()) return buffer == nullptr ? 1 : 0;
    std::memcpy(buffer, it->second.data(), it->second.size());
    return 1;
  }

  DataStoreCallbacks callbacks_{};
  std::map<std::u16string, std::string> values_;
  int cacheWrites_ = 0;
};

// Host strings that name the driver, for customisation documents that select by driver name.
class DriverName {
 public:
  explicit DriverName(std::u16string name) : name_(std::move(name)) {
    callbacks_.context = this;
    callbacks_.getDriverName = &DriverName::Get;
    callbacks_.releaseString = &DriverName::Release;
  }
  const HostStringCallbacks* callbacks() const { return &callbacks_; }

 private:
  // Hands out a fresh copy with its terminating zero, because the receiver gives the string back
  // through releaseString. Returning a pointer into name_ would make Release delete memory that
  // the string owns.
  static CDB_WCHAR* Get(void* context) {
    const std::u16string& name = static_cast<DriverName*>(context)->name_;
    auto* copy = new CDB_WCHAR[name.size() + 1];
    std::memcpy(copy, name.c_str(), (name.size() + 1) * sizeof(CDB_WCHAR));
    return copy;
  }
  // Must stay the counterpart of the new[] in Get.
  static void Release(CDB_WCHAR* text) { delete[] text; }

  std::u16string name_;
  HostStringCallbacks callbacks_{};
};

// A description archive where the library looks for it: the module path of this thread points
// into a scratch folder that holds "libvomelqcd.psz".
class ArchiveBesideLibrary {
 public:
  ArchiveBesideLibrary() {
    // The member directory_ already exists when this body runs, so the path can be built from it.
    // The setting belongs to the thread, so objects have to be created on the same thread as this
    // guard.
    platform::SetThreadModulePathForTesting(directory_.File("libvomelqcd.so"));
  }
  // The body runs before directory_ is destroyed, so the thread's path is reset before the
  // folder's own destructor runs. Without the reset, a later test would inherit this path.
  ~ArchiveBesideLibrary() { platform::SetThreadModulePathForTesting(""); }
  // A copy would reset the path a second time, possibly while another guard is in use.
  ArchiveBesideLibrary(const ArchiveBesideLibrary&) = delete;
  ArchiveBesideLibrary& operator=(const ArchiveBesideLibrary&) = delete;

  // May be called again to replace the archive between two creations. The cache tests do so to
  // change entries while the store keeps its blob.
  bool Write(const std::vector<testing::ZipEntry>& entries) {
    return testing::WriteZip(directory_.File("libvomelqcd.psz"), entries);
  }

 private:
  testing::ScratchDirectory directory_;
};

struct HandleDeleter {
  void operator()(CDB_Object* handle) const { CDB_ReleaseObject(handle); }
};
using Handle = std::unique_ptr<CDB_Object, HandleDeleter>;

// Only pointers to the callbacks are passed, so the tests declare the store and the host strings
// before the handles, which are then destroyed first.
Handle Create(const std::u16string& model, const MemoryStore& store,
              const HostStringCallbacks* host = nullptr) {
  return Handle(CDB_CreateObject(model.c_str(), store.callbacks(), host, u"tester", 0, 0, nullptr));
}

// ---- A canonical text of everything the exported functions show ----

template <typename Record>
void ForEach(Record* list, const std::function<void(Record*)>& visit) {
  // The link is read after the visit, so a visitor must not release the record it is given.
  // Callers name the record type explicitly because it cannot be deduced from a lambda passed as
  // std::function.
  for (Record* record = list; record; record = record->next) visit(record);
}

// Takes over the list and releases it, so the caller must not touch the records afterwards.
std::vector<std::string> NameList(CDB_NameRecord* list) {
  std::vector<std::string> names;
  ForEach<CDB_NameRecord>(list, [&](CDB_NameRecord* r) { names.push_back(Narrow(r->name)); });
  CDB_ReleaseList(list);
  return names;
}

// Only reads the chain. It hangs from a larger record that the caller releases, so releasing it
// here would be wrong.
std::string Values(CDB_DataValueRecord* values) {
  std::string out = "[";
  ForEach<CDB_DataValueRecord>(values,
                               [&](CDB_DataValueRecord* v) { out += Narrow(v->value) + ","; });
  return out + "]";
}

// Walks two levels, each reason and inside it that reason's conditions, and keeps their order, so
// a changed order also shows as a difference.
std::string Reasons(CDB_ReasonRecord* reasons) {
  std::string out = "{";
  ForEach<CDB_ReasonRecord>(reasons, [&](CDB_ReasonRecord* r) {
    out += "active=" + std::to_string(r->active) + "(";
    ForEach<CDB_ConditionRecord>(r->conditions, [&](CDB_ConditionRecord* c) {
      out += Narrow(c->name) + " " + Narrow(c->op) + " " + Narrow(c->value) + ";";
    });
    out += ")";
  });
  return out + "}";
}

std::string ItemText(CDB_HANDLE handle, const std::u16string& name) {
  std::ostringstream out;
  CDB_ItemRecord* item = CDB_GetItem(handle, name.c_str());
  // A missing item becomes a line of text and not a failure, so the comparison still catches an
  // item that only one of the two objects has.
  if (!item) return "no item\n";
  // Copied into a string so that a null typeName compares as empty and matches none of the
  // branches below.
  const std::u16string type = item->typeName ? item->typeName : u"";
  out << "item " << Narrow(item->name) << " reserved=" << Narrow(item->reservedText)
      << " current=" << Narrow(item->currentValue) << " default=" << Narrow(item->defaultValue)
      << " constrained=" << item->constrained << " hidden=" << item->hidden
      << " type=" << Narrow(item->typeName) << " options=" << item->optionCount
      << " locked=" << item->locked << " reasons=" << Reasons(item->reasons) << "\n";
  // typeName decides what typeData points to, so each cast is made only under its own type name. A
  // pick list may be null, since the walk then does nothing, but the other three kinds are read
  // directly and need the null check.
  if (type == u"pickone") {
    ForEach<CDB_PickRecord>(static_cast<CDB_PickRecord*>(item->typeData), [&](CDB_PickRecord* p) {
      out << "  pick " << Narrow(p->name) << " display=" << Narrow(p->displayName)
          << " disabled=" << p->disabled << " lockedOut=" << p->lockedOut
          << " reserved=" << p->reserved << " values=" << Values(p->values)
          << " reasons=" << Reasons(p->reasons) << "\n";
    });
  } else if (type == u"range" && item->typeData) {
    const auto* range = static_cast<CDB_RangeRecord*>(item->typeData);
    out << "  range " << range->min << " " << range->max << " " << range->step << " "
        << range->magnification << "\n";
  } else if (type == u"string" && item->typeData) {
    const auto* limit = static_cast<CDB_StringLimitRecord*>(item->typeData);
    out << "  limit " << limit->minLength << " " << limit->maxLength << " "
        << Narrow(limit->chartype) << " " << limit->reservedFlag << " " << limit->required << "\n";
  } else if (type == u"table" && item->typeData) {
    const auto* limit = static_cast<CDB_TableLimitRecord*>(item->typeData);
    out << "  table " << Narrow(limit->text) << " " << limit->min << " " << limit->max << " "
        << limit->flag << "\n";
  }
  // Released only after the last read, since the text above is built from pointers inside the
  // record.
  CDB_ReleaseList(item);
  return out.str();
}

std::string StaticText(CDB_HANDLE handle, const std::u16string& name) {
  std::ostringstream out;
  CDB_StaticInfoRecord* info = CDB_GetItemStaticInfo(handle, name.c_str());
  if (!info) return "no static info\n";
  out << "static " << Narrow(info->name) << " " << Narrow(info->reservedText) << " "
      << Narrow(info->typeName) << "\n";
  ForEach<CDB_DataInfoRecord>(info->dataInfo, [&](CDB_DataInfoRecord* d) {
    out << "  datainfo " << d->offset << " " << Narrow(d->type) << " " << d->size << "\n";
  });
  ForEach<CDB_OptionInfoRecord>(info->options, [&](CDB_OptionInfoRecord* o) {
    out << "  option " << Narrow(o->name) << " " << Narrow(o->displayName) << " "
        << Values(o->values) << "\n";
  });
  CDB_ReleaseList(info);
  return out.str();
}

// An item without data items gives a null list and so an empty text. Releasing null is allowed, so
// no check is needed.
std::string DataText(CDB_HANDLE handle, const std::u16string& name) {
  std::string out;
  CDB_DataItemRecord* items = CDB_GetDataItemList(handle, name.c_str());
  ForEach<CDB_DataItemRecord>(items, [&](CDB_DataItemRecord* d) {
    out += "  data " + std::to_string(d->number) + " " + Narrow(d->type) + " " +
           std::to_string(d->size) + " " + Narrow(d->value) + "\n";
  });
  CDB_ReleaseList(items);
  return out;
}

// Names by category, then per item its record, static information, current value and data
// items. `extra` adds names no list shows (items of other categories).
std::string Views(CDB_HANDLE handle, const std::set<std::u16string>& extra) {
  std::string out;
  // The set puts the names in one fixed order and drops duplicates, so both objects are written
  // out alike and an item shown by two lists appears once.
  std::set<std::u16string> names = extra;
  const std::pair<const char*, CDB_NameRecord* (*)(CDB_HANDLE)> lists[] = {
      {"features", &CDB_GetFeatureNameList},
      {"options", &CDB_GetOptionNameList},
      {"attributes", &CDB_GetAttributeNameList}};
  for (const auto& [label, list] : lists) {
    CDB_NameRecord* records = list(handle);
    // The names have to be collected before the next loop, because NameList releases the records.
    ForEach<CDB_NameRecord>(records, [&](CDB_NameRecord* r) { names.insert(r->name); });
    out += std::string(label) + ":";
    // Keeps the order in which the library lists the names, which the sorted set loses, so that a
    // difference in list order is found as well.
    for (const std::string& name : NameList(records)) out += " " + name;
    out += "\n";
  }
  for (const std::u16string& name : names) {
    out += ItemText(handle, name);
    out += StaticText(handle, name);
    CDB_WCHAR* value = CDB_GetItemCurrentValue(handle, name.c_str());
    out += "  value " + Narrow(value) + "\n";
    CDB_ReleaseStream(value);
    out += DataText(handle, name);
  }
  return out;
}

std::string JsonString(const std::u16string& text) {
  std::string out = "\"";
  // Going byte by byte is sound because the bytes of a multi-byte UTF-8 character are all 0x80 or
  // above and cannot be taken for a quote or a backslash. Control characters are not escaped.
  for (char c : platform::Utf8FromUnits(text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Every pick-one feature to its last option, every range feature to its maximum.
std::u16string BatchJson(CDB_HANDLE handle) {
  std::string json = "{";
  CDB_NameRecord* features = CDB_GetFeatureNameList(handle);
  ForEach<CDB_NameRecord>(features, [&](CDB_NameRecord* r) {
    CDB_ItemRecord* item = CDB_GetItem(handle, r->name);
    // Leaves only the visitor, so the walk goes on with the next feature.
    if (!item || !item->typeName) return;
    std::u16string value;
    if (std::u16string(item->typeName) == u"pickone") {
      // Each option overwrites the one before, so the last remains. With the options "off" and
      // "on" the value becomes "on".
      ForEach<CDB_PickRecord>(static_cast<CDB_PickRecord*>(item->typeData),
                              [&](CDB_PickRecord* p) { value = p->name; });
    } else if (std::u16string(item->typeName) == u"range" && item->typeData) {
      value = Wide(std::to_string(static_cast<CDB_RangeRecord*>(item->typeData)->max));
    }
    // The value is already a copy here, so the record can go.
    CDB_ReleaseList(item);
    // Features of other types, and pick lists without options, have no value to set and are left
    // out of the batch.
    if (value.empty()) return;
    // A length above 1 means a pair already follows the opening brace, so a comma is due. A lone
    // duplex feature gives {"duplex":"on"}.
    if (json.size() > 1) json += ",";
    json += JsonString(r->name) + ":" + JsonString(value);
  });
  CDB_ReleaseList(features);
  return Wide(json + "}");
}

// Reports the first line where two view texts differ.
void ExpectSameViews(const std::string& cached, const std::string& xml, const std::string& label) {
  // Equal texts end here, so the line search below runs only to point at the difference, which is
  // easier to read than two whole dumps.
  if (cached == xml) return;
  std::istringstream a(cached), b(xml);
  std::string lineA, lineB;
  int line = 1;
  while (std::getline(a, lineA) && std::getline(b, lineB) && lineA == lineB) ++line;
  ADD_FAILURE() << label << ": views differ at line " << line << "\n  cached: " << lineA
                << "\n  xml:    " << lineB;
}

// Creates the model twice on one store: the first creation reads XML and writes the cache, the
// second must take the cache. Both objects are compared on every view, then again after the
// same JSON batch set.
void ExpectCachedLoadMatchesXml(const std::u16string& model, const std::set<std::u16string>& extra,
                                MemoryStore& store, const std::string& label,
                                const HostStringCallbacks* host = nullptr) {
  // Needs a store that has seen no cache write yet, because the count is expected to be exactly 1
  // after this creation.
  Handle xml = Create(model, store, host);
  ASSERT_NE(xml, nullptr) << label;
  ASSERT_EQ(store.cacheWrites(), 1) << label << ": the XML read must write the cache";
  Handle cached = Create(model, store, host);
  ASSERT_NE(cached, nullptr) << label;
  // An XML read would write the cache again and raise the count to 2. The unchanged count is the
  // proof that the second object came from the blob, without which the comparison would set XML
  // against XML.
  ASSERT_EQ(store.cacheWrites(), 1) << label << ": the second creation must use the cache";

  const std::string before = Views(xml.get(), extra);
  // Guards against two nearly empty views that would agree without showing anything.
  EXPECT_GT(before.size(), 200u) << label;
  ExpectSameViews(Views(cached.get(), extra), before, label + " as created");
  // Built before either object is changed, since option lists and ranges could depend on current
  // values. Both objects then receive the text made from the XML object.
  const std::u16string json = BatchJson(xml.get());
  EXPECT_EQ(json, BatchJson(cached.get())) << label;
  // The return values are not looked at. What counts is that both objects end in the same state,
  // which the views below compare.
  CDB_SetMultiItemCurrentValue(xml.get(), json.c_str());
  CDB_SetMultiItemCurrentValue(cached.get(), json.c_str());
  const std::string after = Views(xml.get(), extra);
  EXPECT_NE(after, before) << label << ": the batch set changed nothing, so it proves nothing";
  ExpectSameViews(Views(cached.get(), extra), after, label + " after a batch set");
}

// The names of every item the description layers make, to look up items no list shows.
std::set<std::u16string> DescriptionNames(const std::string& archivePath,
                                          const std::u16string& model) {
  std::set<std::u16string> names;
  auto archive = DescriptionArchive::Open(archivePath);
  // On failure the set is empty, and the views then cover only the names that the exported lists
  // show.
  if (!archive) return names;
  auto table = testing::ReadModel<IndexedSource>(*archive, model);
  if (!table) return names;
  for (const std::u16string& name : testing::ItemNames(*table)) names.insert(name);
  return names;
}

std::vector<testing::ZipEntry> SampleEntries() {
  std::vector<testing::ZipEntry> entries;
  for (const char* name :
       {"InnerData.psd", "zorel_pebbet_c210.chk", "zorel_pebbet_c210.psd", "zorel_printer.psd",
        "zorel_quillet_m4.psd", "zorel_tellumo_c3560.psd"}) {
    std::ifstream in(capsdb::testing::SourcePath("/samples/psd/") + name, std::ios::binary);
    // Opened in binary mode so that the bytes, and any checksum over them, are kept as they are.
    // The file name also serves as the entry name.
    entries.push_back({name, std::string(std::istreambuf_iterator<char>(in), {})});
  }
  return entries;
}

TEST(CachedLoad, EverySampleModelLoadsTheSameFromTheCache) {
  const std::string bundled = capsdb::testing::BinaryPath("/lib/libvomelqcd.psz");
  auto archive = DescriptionArchive::Open(bundled);
  ASSERT_NE(archive, nullptr) << bundled;
  const std::vector<std::u16string> models = testing::ModelIds(*archive);
  // Keeps the loop below from passing only because the archive held few models or none.
  ASSERT_GE(models.size(), 4u);
  // The bundled archive's entries, placed where the library looks.
  std::vector<testing::ZipEntry> entries;
  for (const std::u16string& name : archive->EntryNames()) {
    std::string bytes;
    ASSERT_TRUE(archive->ReadEntry(name, &bytes));
    entries.push_back({platform::Utf8FromUnits(name), bytes});
  }
  ArchiveBesideLibrary beside;
  ASSERT_TRUE(beside.Write(entries));
  for (const std::u16string& model : models) {
    // Each model gets a new store, since the helper expects to see the first cache write itself.
    MemoryStore store;
    ExpectCachedLoadMatchesXml(model, DescriptionNames(bundled, model), store, Quote(model));
  }
}

TEST(CachedLoad, GeneratedModelsLoadTheSameFromTheCache) {
  for (const auto& settings : {testing::GeneratorSettings{12, 3, 11, true},
                               testing::GeneratorSettings{150, 6, 12, true}}) {
    const testing::GeneratedDescription description = testing::GenerateDescription(settings);
    ArchiveBesideLibrary beside;
    ASSERT_TRUE(beside.Write({{"generated.psd", description.modelDocument},
                              {"InnerData.psd", description.innerDocument}}));
    // DescriptionNames needs the path of an archive and ArchiveBesideLibrary does not give out its
    // own, so the same two entries are written a second time.
    testing::ScratchDirectory names;
    ASSERT_TRUE(
        testing::WriteZip(names.File("a.psz"), {{"generated.psd", description.modelDocument},
                                                {"InnerData.psd", description.innerDocument}}));
    MemoryStore store;
    const std::u16string model = Wide(description.modelName);
    ExpectCachedLoadMatchesXml(model, DescriptionNames(names.File("a.psz"), model), store,
                               description.modelName);
  }
}

TEST(CachedLoad, AModelWithACustomisationDocumentLoadsTheSameFromTheCache) {
  ArchiveBesideLibrary beside;
  ASSERT_TRUE(beside.Write(SampleEntries()));
  std::ifstream in(capsdb::testing::SourcePath("/samples/rcf/tellumo_office_policy.rcf"),
                   std::ios::binary);
  const std::string rcf((std::istreambuf_iterator<char>(in)), {});
  // A sample that could not be opened would read as empty, and the test would then run without any
  // customisation.
  ASSERT_FALSE(rcf.empty());
  MemoryStore store;
  // Has to be in the store before the first creation, so that both the XML load and the cached
  // load see the same document.
  store.Put(u"UI_Customize", rcf);
  DriverName driver(u"Zorel Tellumo C3560 Office");
  // No extra names are passed, so this compares only the items that the three exported lists show.
  ExpectCachedLoadMatchesXml(u"Zorel Tellumo C3560", {}, store, "customised", driver.callbacks());
}

// ---- When the cache is used ----

const char kInner[] = R"(<innerpsd>
  <item name="tone" category="feature" type="pickone" default="soft" priority="60">
    <pickone name="soft"/><pickone name="hard"/>
  </item></innerpsd>)";
// Differs from kInner only in the default of "tone", so the value of that item tells which of the
// two documents an object was made from.
const char kInnerChanged[] = R"(<innerpsd>
  <item name="tone" category="feature" type="pickone" default="hard" priority="60">
    <pickone name="soft"/><pickone name="hard"/>
  </item></innerpsd>)";

// The label becomes the default of an attribute, so a test can read back which version of the
// entry was loaded. The raw string is split in two to insert it.
std::string Model(const std::string& id, const std::string& label) {
  return testing::ModelXml(
      id, R"(<item name="label" category="attribute" default=")" + label +
              R"("/><item name="duplex" category="feature" type="pickone" default="off">
                                   <pickone name="off"/><pickone name="on"/></item>)");
}

std::u16string CurrentValue(CDB_HANDLE handle, const std::u16string& name) {
  CDB_WCHAR* value = CDB_GetItemCurrentValue(handle, name.c_str());
  // A missing value becomes "(none)", which the tests compare like any other text.
  std::u16string text = value ? value : u"(none)";
  CDB_ReleaseStream(value);
  return text;
}

std::string Checksum(const std::string& entry) {
  // Ten characters and the terminating zero are needed, because "0x" is followed by eight digits
  // for a 32-bit hash.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", PsdHash(entry));
  return std::string("<psdhash version=\"1.0\"><key value=\"") + hex + "\"/></psdhash>";
}

TEST(CachedLoad, AnotherModelsBlobIsNotUsed) {
  ArchiveBesideLibrary beside;
  ASSERT_TRUE(beside.Write({{"a.psd", Model("A", "from a")},
                            {"b.psd", Model("B", "from b")},
                            {"InnerData.psd", kInner}}));
  MemoryStore store;
  // The temporary handle is released at the end of the statement, and the blob it wrote stays in
  // the store for the next creation.
  ASSERT_NE(Create(u"A", store), nullptr);
  Handle b = Create(u"B", store);
  ASSERT_NE(b, nullptr);
  // The second write shows that A's blob was turned down for B and then replaced. The store has
  // one blob name for all models.
  EXPECT_EQ(store.cacheWrites(), 2);
  EXPECT_EQ(CurrentValue(b.get(), u"label"), u"from b");
  // B's read replaced the blob, so B now loads from the cache and A reads XML again.
  ASSERT_NE(Create(u"B", store), nullptr);
  EXPECT_EQ(store.cacheWrites(), 2);
  Handle a = Create(u"A", store);
  EXPECT_EQ(store.cacheWrites(), 3);
  EXPECT_EQ(CurrentValue(a.get(), u"label"), u"from a");
}

TEST(CachedLoad, AChangedModelEntryIsReadFromXmlAndAChangedInnerDocumentIsNot) {
  ArchiveBesideLibrary beside;
  ASSERT_TRUE(beside.Write({{"m.psd", Model("M", "first")}, {"InnerData.psd", kInner}}));
  MemoryStore store;
  ASSERT_NE(Create(u"M", store), nullptr);
  ASSERT_EQ(store.cacheWrites(), 1);

  // Only the inner document changes: the cache still holds the old inner item.
  ASSERT_TRUE(beside.Write({{"m.psd", Model("M", "first")}, {"InnerData.psd", kInnerChanged}}));
  Handle cached = Create(u"M", store);
  ASSERT_NE(cached, nullptr);
  // The count stays at 1 although the archive was replaced, since the cache is checked against the
  // model's own entry and not the inner document.
  EXPECT_EQ(store.cacheWrites(), 1);
  EXPECT_EQ(CurrentValue(cached.get(), u"tone"), u"soft");

  // One byte of the model entry changes: XML again, with the new inner document too.
  ASSERT_TRUE(beside.Write({{"m.psd", Model("M", "firsu")}, {"InnerData.psd", kInnerChanged}}));
  Handle reread = Create(u"M", store);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(store.cacheWrites(), 2);
  EXPECT_EQ(CurrentValue(reread.get(), u"label"), u"firsu");
  EXPECT_EQ(CurrentValue(reread.get(), u"tone"), u"hard");
}

TEST(CachedLoad, TheCheckFlagStoredWithTheImageIsRepeated) {
  const std::string model = Model("M", "x");
  struct Case {
    const char* what;
    std::string firstChecksum;  // when the image is written
    std::string laterChecksum;  // when it is read back
    std::u16string expected;    // customize_enable of both loads
  };
  const Case cases[] = {
      {"a wrong checksum later made right", "<psdhash version=\"1.0\"><key value=\"1\"/></psdhash>",
       Checksum(model), u"on"},
      {"a right checksum later removed", Checksum(model), "", u"(none)"},
  };
  for (const Case& c : cases) {
    ArchiveBesideLibrary beside;
    // An empty checksum leaves the m.chk entry out altogether, which is a different state from an
    // entry with a wrong value.
    auto entries = [&](const std::string& checksum) {
      std::vector<testing::ZipEntry> all = {{"m.psd", model}, {"InnerData.psd", kInner}};
      if (!checksum.empty()) all.push_back({"m.chk", checksum});
      return all;
    };
    ASSERT_TRUE(beside.Write(entries(c.firstChecksum)));
    MemoryStore store;
    Handle first = Create(u"M", store);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CurrentValue(first.get(), u"customize_enable"), c.expected) << c.what;
    ASSERT_TRUE(beside.Write(entries(c.laterChecksum)));
    Handle second = Create(u"M", store);
    ASSERT_NE(second, nullptr);
    // The changed m.chk does not invalidate the image, so the second load is a cached one. The
    // flag then follows the checksum as it was when the image was written: "on" after a wrong one,
    // even though it is right by now.
    EXPECT_EQ(store.cacheWrites(), 1) << c.what;
    EXPECT_EQ(CurrentValue(second.get(), u"customize_enable"), c.expected) << c.what;
  }
}

TEST(CachedLoad, AnImageOfUnknownTagsIsNotUsed) {
  ArchiveBesideLibrary beside;
  const std::string model = Model("M", "from xml");
  ASSERT_TRUE(beside.Write({{"m.psd", model}, {"InnerData.psd", kInner}}));
  SerialStream image;
  image.WriteText(u"M");
  image.WriteText(u"m.psd");
  // The model name, entry name and hash all fit the archive, so the image is not refused as stale
  // or foreign. What has to stop it is the content after this header.
  image.WriteU32(PsdHash(model));
  image.WriteByte(false);
  image.WriteText(u"feature");
  image.WriteText(u"label");
  MemoryStore store;
  store.Put(u"CDB_SERIALIZEDPSD", CompressCacheImage(image.bytes()));
  Handle handle = Create(u"M", store);
  ASSERT_NE(handle, nullptr);
  // Put does not count, so this single write is the library replacing the planted image after
  // reading XML.
  EXPECT_EQ(store.cacheWrites(), 1);
  EXPECT_EQ(CurrentValue(handle.get(), u"label"), u"from xml");
}

TEST(CachedLoad, AStoreHoldingGarbageOrRefusingWritesStillLoads) {
  ArchiveBesideLibrary beside;
  ASSERT_TRUE(beside.Write({{"m.psd", Model("M", "v")}, {"InnerData.psd", kInner}}));
  MemoryStore store;
  // The length is given explicitly: four bytes and the eight characters of " garbage" make 12.
  store.Put(u"CDB_SERIALIZEDPSD", std::string("\xff\xff\xff\x7f garbage", 12));
  Handle handle = Create(u"M", store);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(CurrentValue(handle.get(), u"label"), u"v");
  // A store that keeps nothing: every creation reads XML and succeeds.
  DataStoreCallbacks refusing = *store.callbacks();
  // The copied callbacks keep the context and getData of the store, and only the write is
  // replaced. A lambda without captures converts to the plain function pointer that the field
  // needs.
  refusing.setData = [](void*, const CDB_WCHAR*, const void*, uint32_t) -> int32_t { return 0; };
  Handle again(CDB_CreateObject(u"M", &refusing, nullptr, u"tester", 0, 0, nullptr));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(CurrentValue(again.get(), u"label"), u"v");
}

}  // namespace
}  // namespace capsdb
