#include "capsdb/host/plugin_record.h"

#include <gtest/gtest.h>

#include "capsdb/plugin_callbacks.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Handle;
using testing::ModelBuilder;
using testing::OwnedText;
using testing::RecordingPluginHost;
using testing::Text;
using Events = std::vector<std::string>;

TEST(PluginRecord, AttachesOnCreationAndDetachesOnDestruction) {
  RecordingPluginHost host({});
  {
    PluginRecord record(u"scanner", &host);
    EXPECT_EQ(record.name(), u"scanner");
    EXPECT_EQ(record.host(), &host);
    EXPECT_EQ(host.events(), (Events{"attach scanner"}));
  }
  EXPECT_EQ(host.events(), (Events{"attach scanner", "detach scanner"}));
}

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
  RecordingPluginHost host({u"first", u"second", u"third"});
  EXPECT_EQ(CDB_CreateObject(u"No Such Model", nullptr, nullptr, u"user", 0, 0, &host), nullptr);

  Events lifecycle;
  for (const std::string& event : host.events()) {
    if (event.rfind("listItems", 0) == 0 || event.rfind("releaseRecord", 0) == 0) continue;
    lifecycle.push_back(event);
  }
  EXPECT_EQ(lifecycle,
            (Events{"listPlugins", "attach first", "attach second", "attach third",
                    "releasePluginList", "detach first", "detach second", "detach third"}));
  EXPECT_TRUE(host.releasedTheListedChain());
}

TEST(PluginList, EmptyChainIsStillGivenBack) {
  RecordingPluginHost host({});
  EXPECT_EQ(CDB_CreateObject(u"No Such Model", nullptr, nullptr, u"user", 0, 0, &host), nullptr);
  EXPECT_EQ(host.events(), (Events{"listPlugins", "releasePluginList"}));
}

TEST(PluginCallbacks, GetValueCopiesTheStoredValueWithoutResolving) {
  ModelBuilder model;
  model.AddAttribute(u"fact", u"v");
  auto database = model.Build();
  ASSERT_EQ(CDB_SetItemCurrentValue(Handle(database.get()), u"fact", u"w", 1), 1);

  const PluginCallbacks callbacks = MakePluginCallbacks(database.get());
  EXPECT_EQ(callbacks.context, Handle(database.get()));
  EXPECT_EQ(callbacks.release, &CDB_ReleaseStream);
  CDB_WCHAR* value = callbacks.getValue(callbacks.context, u"fact");
  EXPECT_EQ(Text(value), u"w");
  callbacks.release(value);
  EXPECT_FALSE(database->resolved());

  EXPECT_EQ(callbacks.getValue(callbacks.context, u"nosuch"), nullptr);
  EXPECT_EQ(callbacks.getValue(callbacks.context, nullptr), nullptr);
  EXPECT_EQ(callbacks.getValue(nullptr, u"fact"), nullptr);
}

}  // namespace
}  // namespace capsdb
