/*
 * Calls the exported functions with null arguments and checks that each gives its null answer and
 * leaves no trace. The first test holds the calls in a table of lambdas and runs each against a
 * new database with one changed item and a pair that reveals a stray evaluation. The second passes
 * null names to CDB_CreateObject and uses a fake plugin host to see whether any plugin work was
 * started.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/fake_plugin_host.h"

namespace capsdb {
namespace {

using testing::FakePluginHost;
using testing::Handle;
using testing::ModelBuilder;

// Every exported function with a null in each position the contract names. The object behind
// the valid handle must come out untouched: "fact" keeps its value and nothing is re-evaluated.
TEST(NullArguments, EveryExportAnswersItsNullResultAndChangesNothing) {
  // A typed null with a name makes it plain in the table that the handle is the argument under
  // test.
  constexpr CDB_HANDLE kNone = nullptr;
  // Entries for a null handle ignore the valid one they are given. Functions without a result use
  // the comma operator to yield true, so for them returning at all is the answer, and the checks
  // after the call show whether they did anything.
  struct Case {
    const char* label;
    std::function<bool(CDB_HANDLE)> call;  // true when the function answered as it must
  } const kCases[] = {
      {"ReleaseObject handle", [&](CDB_HANDLE) { return CDB_ReleaseObject(kNone), true; }},
      {"DoUpdateNow handle", [&](CDB_HANDLE) { return CDB_DoUpdateNow(kNone) == 6; }},
      {"GetFeatureNameList handle",
       [&](CDB_HANDLE) { return CDB_GetFeatureNameList(kNone) == nullptr; }},
      {"GetOptionNameList handle",
       [&](CDB_HANDLE) { return CDB_GetOptionNameList(kNone) == nullptr; }},
      {"GetAttributeNameList handle",
       [&](CDB_HANDLE) { return CDB_GetAttributeNameList(kNone) == nullptr; }},
      {"GetItem handle", [&](CDB_HANDLE) { return CDB_GetItem(kNone, u"fact") == nullptr; }},
      {"GetItem name", [&](CDB_HANDLE h) { return CDB_GetItem(h, nullptr) == nullptr; }},
      {"GetItemStaticInfo handle",
       [&](CDB_HANDLE) { return CDB_GetItemStaticInfo(kNone, u"fact") == nullptr; }},
      {"GetItemStaticInfo name",
       [&](CDB_HANDLE h) { return CDB_GetItemStaticInfo(h, nullptr) == nullptr; }},
      {"GetItemCurrentValue handle",
       [&](CDB_HANDLE) { return CDB_GetItemCurrentValue(kNone, u"fact") == nullptr; }},
      {"GetItemCurrentValue name",
       [&](CDB_HANDLE h) { return CDB_GetItemCurrentValue(h, nullptr) == nullptr; }},
      {"SetItemCurrentValue handle",
       [&](CDB_HANDLE) { return CDB_SetItemCurrentValue(kNone, u"fact", u"v", 0) == 0; }},
      {"SetItemCurrentValue name",
       [&](CDB_HANDLE h) { return CDB_SetItemCurrentValue(h, nullptr, u"v", 1) == 0; }},
      {"SetItemCurrentValue value",
       [&](CDB_HANDLE h) { return CDB_SetItemCurrentValue(h, u"fact", nullptr, 1) == 0; }},
      {"SetMultiItemCurrentValue handle",
       [&](CDB_HANDLE) { return CDB_SetMultiItemCurrentValue(kNone, u"{\"fact\":\"v\"}"), true; }},
      {"SetMultiItemCurrentValue text",
       [&](CDB_HANDLE h) { return CDB_SetMultiItemCurrentValue(h, nullptr), true; }},
      {"ResetItemCurrentValue handle",
       [&](CDB_HANDLE) { return CDB_ResetItemCurrentValue(kNone, u"fact"), true; }},
      {"ResetItemCurrentValue name",
       [&](CDB_HANDLE h) { return CDB_ResetItemCurrentValue(h, nullptr), true; }},
      {"ResetMultiItemCurrentValue handle",
       [&](CDB_HANDLE) { return CDB_ResetMultiItemCurrentValue(kNone, u"[\"fact\"]"), true; }},
      {"ResetMultiItemCurrentValue text",
       [&](CDB_HANDLE h) { return CDB_ResetMultiItemCurrentValue(h, nullptr), true; }},
      {"GetDataItemList handle",
       [&](CDB_HANDLE) { return CDB_GetDataItemList(kNone, u"fact") == nullptr; }},
      {"GetDataItemList name",
       [&](CDB_HANDLE h) { return CDB_GetDataItemList(h, nullptr) == nullptr; }},
      {"GetModelName handle", [&](CDB_HANDLE) { return CDB_GetModelName(kNone) == nullptr; }},
      {"GetExtendDLLFileNameList handle",
       [&](CDB_HANDLE) { return CDB_GetExtendDLLFileNameList(kNone) == nullptr; }},
      {"ReleaseList list", [&](CDB_HANDLE) { return CDB_ReleaseList(nullptr), true; }},
      {"ReleaseStream text", [&](CDB_HANDLE) { return CDB_ReleaseStream(nullptr), true; }},
  };
  // Each call gets its own database, so a change made by one can neither cause nor hide a failure
  // in another.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    ModelBuilder model;
    ItemDefinition definition = testing::Definition(u"fact", u"feature", u"default");
    // Gives "fact" a data entry, so a null from CDB_GetDataItemList cannot be put down to an item
    // that has none.
    definition.dataInfo = {DataInfo{0, 0, u"char", 8}};
    // The definition is moved into the item and must not be used after this line.
    model.Add(std::make_unique<AttributeItem>(std::move(definition)));
    testing::AddTwoPassPair(model);
    auto database = model.Build();
    // The database owns the item, so this pointer is good only until the end of the iteration.
    CapsItem* fact = database->items()->find(u"fact");
    // The value differs both from the default and from the "v" used in the table, so a stray reset
    // would show as "default" and a stray set as "v".
    ASSERT_TRUE(fact->SetCurrentValue(u"changed", kSetForced));

    EXPECT_TRUE(c.call(Handle(database.get())));
    // Read from the item itself, because the exported getter would evaluate first and could hide a
    // pending evaluation from the next check.
    EXPECT_EQ(fact->CurrentValue(), u"changed");
    EXPECT_TRUE(database->resolved());
    // A further pass would have turned this into "x", so it also catches an evaluation that ran
    // and left the database resolved.
    EXPECT_EQ(database->items()->find(u"early")->CurrentValue(), u"a");
  }
}

TEST(NullArguments, CreateObjectRefusesNullNamesBeforeTakingPlugins) {
  // Only the two names vary; the other arguments of the call are the same in each case.
  struct Case {
    const char* label;
    const CDB_WCHAR* model;
    const CDB_WCHAR* login;
  } const kCases[] = {
      {"model name", nullptr, u"user"},
      {"login name", u"Test Model", nullptr},
      {"both", nullptr, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // The host offers one plugin, so there is something to take if creation gets that far.
    FakePluginHost host(std::vector<FakePluginHost::Plugin>{{u"one", {}}});
    EXPECT_EQ(CDB_CreateObject(c.model, nullptr, nullptr, c.login, 0, 0, &host), nullptr);
    // Null alone would not show when the refusal happened. An empty call list proves that the
    // names were checked before the host was asked for anything.
    EXPECT_TRUE(host.calls().empty());
  }
}

}  // namespace
}  // namespace capsdb
