// The capsdb tool with its own plug-in host (--plugins FILE) on the sample plug-in file: the
// plug-in items are shown like every other item, and values set on them persist in the store.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "support/tool_runner.h"
#include "support/zip_writer.h"

namespace capsdb {
namespace {

namespace fs = std::filesystem;
using capsdb::testing::ParseJson;
using capsdb::testing::ReadFileBytes;
using capsdb::testing::TextLines;
using capsdb::testing::ToolSandbox;
using capsdb::testing::WriteFileBytes;
using RunResult = capsdb::testing::ToolRun;

// The plug-in file that Run uses unless a test passes another. The item names, ranges and reasons
// expected below come from it, so editing the sample can break these tests.
const std::string kSample = capsdb::testing::SourcePath("/samples/plugins/finishing.json");

// Has a single item of its own, so the other items the tests look for must come from the plug-in
// host.
const char kModel[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<psd version="1.0">
  <model id="Plug Model">
    <item name="duplex" category="feature" type="pickone" default="off" priority="10">
      <pickone name="off"/>
      <pickone name="on"/>
    </item>
  </model>
</psd>
)";

// Gives each test one archive and one store path. Runs within a test share both, which lets a
// later process see what an earlier one saved.
class CapsdbPluginsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string tool = capsdb::testing::ToolPath();
    ASSERT_TRUE(fs::is_regular_file(tool)) << tool << " is missing: build the capsdb target";
    ASSERT_FALSE(sandbox_.root().empty());
    root_ = sandbox_.root();
    archive_ = (root_ / "plug.psz").string();
    // An empty inner document is enough for the model to load. No checksum entry is added; the
    // runs below still succeed without one.
    ASSERT_TRUE(
        testing::WriteZip(archive_, {{"InnerData.psd", "<innerpsd/>"}, {"plug.psd", kModel}}));
  }

  // Runs "capsdb ARGS --archive ... --store ... --plugins FILE".
  RunResult Run(std::vector<std::string> arguments, const std::string& plugins = kSample) {
    // The caller's arguments stay in front, so they begin with the subcommand, and the shared
    // options follow them.
    arguments.insert(arguments.end(),
                     {"--archive", archive_, "--store", store().string(), "--plugins", plugins});
    return sandbox_.Run(arguments);
  }
  // Only names the directory; nothing in the fixture creates it.
  fs::path store() const { return root_ / "store"; }

  ToolSandbox sandbox_;
  fs::path root_;
  std::string archive_;
};

// The row of an item in the readable table and the lines under it.
std::string Block(const std::string& out, const std::string& item) {
  // The newline and two spaces tie the match to the start of a row, and the space after the name
  // stops a longer name with the same beginning from matching. A row on the very first line of the
  // output would not be found.
  const size_t start = out.find("\n  " + item + " ");
  if (start == std::string::npos) return {};
  size_t end = start + 1;
  // Lines indented by at least six spaces belong to the row above them; the first line that is not
  // ends the block. A newline at the very end of the text is fine, as compare accepts a position
  // equal to the size.
  while ((end = out.find('\n', end + 1)) != std::string::npos) {
    if (out.compare(end + 1, 6, "      ") != 0) break;
  }
  // Leaves out the newlines on both sides. With start at 10 and end at 50 the result is characters
  // 11 to 49; without a closing line it runs to the end of the text.
  return out.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

// Nothing has been set yet, so the values and reasons are those of the plug-in file: "*" marks the
// current option, and jobnote is still empty, which constrains routingcode.
TEST_F(CapsdbPluginsTest, ShowListsPluginItemsWithValuesMarksAndReasons) {
  const RunResult result = Run({"show", "Plug Model"});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const char* item : {"bookletfold", "bookletsheets", "coverplan", "jobnote", "routingcode"}) {
    EXPECT_FALSE(Block(result.out, item).empty()) << item << " missing:\n" << result.out;
  }
  const std::string fold = Block(result.out, "bookletfold");
  EXPECT_NE(fold.find("* off \"Off\""), std::string::npos) << fold;
  EXPECT_NE(fold.find("saddle \"Saddle stitch\"  disabled  (because bookletsheets > 15)"),
            std::string::npos)
      << fold;
  const std::string routing = Block(result.out, "routingcode");
  EXPECT_NE(routing.find("hidden, constrained"), std::string::npos) << routing;
  EXPECT_NE(routing.find("constrained because jobnote == \"\""), std::string::npos) << routing;
  EXPECT_NE(routing.find("length 1..8, chartype alphanumeric, required"), std::string::npos);
  EXPECT_NE(Block(result.out, "bookletsheets").find("range 1..20"), std::string::npos);
  EXPECT_NE(Block(result.out, "coverplan").find("table    1:front;"), std::string::npos)
      << result.out;
}

TEST_F(CapsdbPluginsTest, AcceptedValuesPersistInTheStore) {
  // bookletfold is set twice on purpose: saddle is disabled and refused, then half is accepted. 30
  // lies outside the range 1..20 of bookletsheets. The edits are reported in command-line order,
  // which the accepted array relies on.
  const RunResult first = Run({"show", "Plug Model", "--json", "--set", "bookletfold=saddle",
                               "--set", "bookletfold=half", "--set", "jobnote=Proof copy", "--set",
                               "bookletsheets=30", "--set", "coverplan=1:front;4:back"});
  // Three of the edits are refused, which fails the run; the accepted ones still count.
  ASSERT_EQ(first.status, 1) << first.err;
  const Json::Value edits = ParseJson(first.out)["edits"];
  ASSERT_EQ(edits.size(), 5u);
  const bool accepted[] = {false, true, true, false, false};
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(edits[i]["accepted"].asBool(), accepted[i]) << i;
  // %3A is a percent-encoded colon, so the file name consists of "plugin", the plug-in and the
  // item, with the bare value as its content.
  EXPECT_EQ(ReadFileBytes(store() / "plugin%3Abookletmaker%3Abookletfold"), "half");

  // A new process given no --set, so the value can only have come from the store.
  const RunResult later = Run({"item", "Plug Model", "jobnote", "--json"});
  ASSERT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(ParseJson(later.out)["item"]["value"].asString(), "Proof copy");

  const RunResult reset = Run({"show", "Plug Model", "--json", "--reset", "bookletfold", "--reset",
                               "routingcode", "--force", "bookletfold=saddle"});
  ASSERT_EQ(reset.status, 0) << reset.err;
  const Json::Value root = ParseJson(reset.out);
  // Resets are listed as edits too, so the forced value, third on the command line, has index 2.
  EXPECT_EQ(root["edits"][2]["accepted"].asBool(), true) << "forced: a disabled option is valid";
  EXPECT_EQ(ReadFileBytes(store() / "plugin%3Abookletmaker%3Abookletfold"), "saddle");
  EXPECT_FALSE(fs::exists(store() / "plugin%3Ajobnotes%3Aroutingcode")) << "not resettable";
}

// Each message must name the place of the fault as a path with indexes from zero, as in
// plugins[0].items[0].range.min.
TEST_F(CapsdbPluginsTest, FaultyPluginFilesAreReportedWithTheirPlace) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"{\"plugins\": [", "not JSON"},
      {"[]", "the file: must be an object"},
      {"{\"plugins\": [{\"name\": \"p\", \"items\": [{\"type\": \"pickone\"}]}]}",
       "plugins[0].items[0]: needs \"name\""},
      {"{\"plugins\": [{\"name\": \"p\", \"items\": [{\"name\": \"i\", \"type\": \"range\", "
       "\"range\": {\"min\": \"1\"}}]}]}",
       "plugins[0].items[0].range.min: must be a 32-bit integer"},
      {"{\"plugins\": [], \"extra\": 1}", "unknown member \"extra\""},
  };
  for (const Case& c : cases) {
    const fs::path file = root_ / "plugins.json";
    // Opening the stream truncates the file, so each case replaces the one before; the temporary
    // is closed before the tool runs.
    std::ofstream(file) << c.json;
    const RunResult result = Run({"show", "Plug Model"}, file.string());
    EXPECT_EQ(result.status, 1) << c.json;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // A faulty plug-in file stops the command before it prints any part of the model.
    EXPECT_TRUE(result.out.empty());
  }
  EXPECT_EQ(Run({"show", "Plug Model"}, (root_ / "missing.json").string()).status, 1);
}

}  // namespace
}  // namespace capsdb
