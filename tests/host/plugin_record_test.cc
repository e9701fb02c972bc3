/*
 * Tests the life of a plug-in record and the calls it makes to its host, then the callbacks that a
 * plug-in receives in return. Most tests drive a PluginRecord directly against a host; the
 * PluginList tests go through CDB_CreateObject to see the whole sequence from listing to
 * detaching. FakePluginHost logs its calls as text, so order is checked by comparing lists of
 * events. Where an odd answer or an absent operation is needed, a test fills a
 * PluginHostOperations table by hand.
 */
#include "capsdb/host/plugin_record.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "capsdb/plugin_callbacks.h"
#include "support/fake_plugin_host.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::FakePluginHost;
using testing::Handle;
using testing::ModelBuilder;
using testing::OwnedText;
using testing::Text;
using Events = std::vector<std::string>;

TEST(PluginRecord, AttachesOnCreationAndDetachesOnDestruction) {
  FakePluginHost host({});
  {
    // The inner block ends the record's life before the last check, so that the detach is already
    // in the log.
    PluginRecord record(u"scanner", &host);
    EXPECT_EQ(record.name(), u"scanner");
    EXPECT_EQ(record.host(), &host);
    EXPECT_EQ(host.calls(), (Events{"attach scanner"}));
  }
  EXPECT_EQ(host.calls(), (Events{"attach scanner", "detach scanner"}));
}

// Covers two levels of absence: a host with no table at all, and a table whose functions are all
// null. Creating and destroying the record must cope with both.
TEST(PluginRecord, HostWithoutOperationsIsNotCalled) {
  PluginHost bare{nullptr};
  PluginRecord record(u"x", &bare);
  EXPECT_EQ(record.operations(), nullptr);
  PluginHostOperations empty{};
  PluginHost withEmptyTable{&empty};
  PluginRecord another(u"y", &withEmptyTable);
  EXPECT_EQ(another.operations(), &empty);
}

// Creation fails for a model no description names, which still runs the plug-in list through
// its whole life: taken, attached in order, the chain given back, and detached in list order
// when the failed object is destroyed.
TEST(PluginList, IsTakenInChainOrderAndDetachedInListOrder) {
  FakePluginHost host({{u"first", {}}, {u"second", {}}, {u"third", {}}});
  EXPECT_EQ(CDB_CreateObject(u"No Such Model", nullptr, nullptr, u"user", 0, 0, &host), nullptr);

  Events lifecycle;
  for (const std::string& event : host.calls()) {
    // Reading the items also leaves events in the log. They are dropped, by a test for the start
    // of the text, because this test is about the order of the other calls.
    if (event.rfind("listItems", 0) == 0 || event.rfind("releaseRecord", 0) == 0) continue;
    lifecycle.push_back(event);
  }
  EXPECT_EQ(lifecycle,
            (Events{"listPlugins", "attach first", "attach second", "attach third",
                    "releasePluginList", "detach first", "detach second", "detach third"}));
  EXPECT_TRUE(host.releasedTheListedChain());
}

TEST(PluginList, EmptyChainIsStillGivenBack) {
  FakePluginHost host({});
  EXPECT_EQ(CDB_CreateObject(u"No Such Model", nullptr, nullptr, u"user", 0, 0, &host), nullptr);
  EXPECT_EQ(host.calls(), (Events{"listPlugins", "releasePluginList"}));
}

TEST(PluginRecord, RecordsGoBackOnceEvenWhenReadingThemFails) {
  FakePluginHost::Item fold;
  fold.name = u"fold";
  FakePluginHost host({{u"finisher", {fold}}});
  PluginRecord record(u"finisher", &host);
  // Taking const void* lets one lambda serve as the reader for both describeItem and listItems.
  const auto fail = [](const void*) { throw std::runtime_error("reading failed"); };
  EXPECT_THROW(record.describeItem(u"fold", fail), std::runtime_error);
  EXPECT_THROW(record.listItems(fail), std::runtime_error);
  EXPECT_THROW(record.describeItem(u"nosuch", fail), std::runtime_error) << "a null answer";
  // The item "fold" and the item list each give back one record although the reader threw. The
  // unknown item gives back its null answer, which is counted apart.
  EXPECT_EQ(host.recordsGivenBack(), 2u);
  EXPECT_EQ(host.nullsGivenBack(), 1u);
  EXPECT_TRUE(host.AllGivenBackOnce());
}

// Only an answer of exactly 1 counts as yes; a host that lacks an operation answers no.
TEST(PluginRecord, AnswersOtherThanOneMeanNo) {
  // Deriving from PluginHost lets the callbacks, which are plain functions without captures, cast
  // the host pointer back and find the answer to give.
  struct Host : PluginHost {
    int32_t answer = 0;
  } host;
  PluginHostOperations operations{};
  operations.setValue = [](PluginHost* h, const CDB_WCHAR*, const CDB_WCHAR*, const CDB_WCHAR*) {
    return static_cast<Host*>(h)->answer;
  };
  // This operation returns nothing; its answer travels through the out parameter.
  operations.evaluateItem = [](PluginHost* h, const CDB_WCHAR*, const CDB_WCHAR*,
                               int32_t* evaluated) { *evaluated = static_cast<Host*>(h)->answer; };
  host.operations = &operations;
  PluginRecord record(u"p", &host);
  for (int32_t answer : {0, 1, 2, -1}) {
    host.answer = answer;
    EXPECT_EQ(record.setValue(u"i", u"v"), answer == 1) << answer;
    EXPECT_EQ(record.evaluateItem(u"i"), answer == 1) << answer;
  }

  PluginHostOperations none{};
  PluginHost bare{&none};
  PluginRecord empty(u"p", &bare);
  EXPECT_FALSE(empty.setValue(u"i", u"v"));
  EXPECT_FALSE(empty.evaluateItem(u"i"));
  // Turns true only if the reader is called and receives null, so a reader that is skipped also
  // fails the test.
  bool read = false;
  empty.describeItem(u"i", [&](const CDB_PluginItemRecord* r) { read = r == nullptr; });
  EXPECT_TRUE(read) << "reads as a null answer";
}

TEST(PluginCallbacks, GetValueCopiesTheStoredValueWithoutResolving) {
  ModelBuilder model;
  model.AddAttribute(u"fact", u"v");
  auto database = model.Build();
  // Stores a value other than the initial "v", so that the check below can tell the two apart.
  ASSERT_EQ(CDB_SetItemCurrentValue(Handle(database.get()), u"fact", u"w", 1), 1);

  const PluginCallbacks callbacks = MakePluginCallbacks(database.get());
  EXPECT_EQ(callbacks.context, Handle(database.get()));
  EXPECT_EQ(callbacks.release, &CDB_ReleaseStream);
  CDB_WCHAR* value = callbacks.getValue(callbacks.context, u"fact");
  EXPECT_EQ(Text(value), u"w");
  // The text belongs to the caller, who gives it back through the release function of the same
  // table.
  callbacks.release(value);
  // Reading through the callback must leave the database unresolved.
  EXPECT_FALSE(database->resolved());

  // An unknown item, a null name and a null context each answer null.
  EXPECT_EQ(callbacks.getValue(callbacks.context, u"nosuch"), nullptr);
  EXPECT_EQ(callbacks.getValue(callbacks.context, nullptr), nullptr);
  EXPECT_EQ(callbacks.getValue(nullptr, u"fact"), nullptr);
}

}  // namespace
}  // namespace capsdb
