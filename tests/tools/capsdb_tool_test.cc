// Runs the built capsdb tool as a user would and checks what it prints, what it leaves in its
// data store and how it exits. The bundled samples change while they are written, so checks on
// the bundled archive stay general; exact checks use an archive built here.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "support/tool_runner.h"
#include "support/zip_writer.h"

namespace capsdb {
namespace {

namespace fs = std::filesystem;
using capsdb::testing::FindNamed;
using capsdb::testing::ParseJson;
using capsdb::testing::ReadFileBytes;
using capsdb::testing::TextLines;
using capsdb::testing::ToolSandbox;
using capsdb::testing::WriteFileBytes;
using RunResult = capsdb::testing::ToolRun;

// Three models in two entries, one of them twice, beside an entry that is not XML.
const char kInnerDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<innerpsd>
  <item name="tshade" category="feature" type="pickone" default="light" priority="50">
    <pickone name="light"/>
    <pickone name="dark"/>
  </item>
</innerpsd>
)";

// The tests lean on the defaults in here. tunit starts as absent, which makes the constraint on
// glossy true, so tpaper can't become glossy until tunit is set to present. The data values 7 and
// 9 tell plain from glossy, the range 1 to 9 makes 12 a refusable count, and the quotes in the
// tlabel default test escaping.
const char kModelDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<psd version="1.0">
  <model id="Tool Model One">
    <item name="tunit" category="option" type="pickone" default="absent" priority="10">
      <pickone name="absent"/>
      <pickone name="present"/>
    </item>
    <item name="tpaper" category="feature" type="pickone" default="plain" priority="20">
      <datainfo id="0" offset="4" type="char" size="1"/>
      <pickone name="plain"><datavalue id="0" value="7"/></pickone>
      <pickone name="glossy">
        <datavalue id="0" value="9"/>
        <constraint><condition expression="tunit == absent"/></constraint>
      </pickone>
    </item>
    <item name="tcount" category="feature" type="range" default="3" priority="30">
      <range min="1" max="9" step="1" magnification="1"/>
    </item>
    <item name="tlabel" category="attribute" default="label &quot;one&quot;"/>
  </model>
  <model id="Tool Model Two">
    <item name="tlabel" category="attribute" default="two"/>
  </model>
</psd>
)";

// "A Tool Model" sits in the last entry but sorts first, so a listing in archive order would not
// match the expected one. The repeated "Tool Model One" has a different tlabel default from the
// one in kModelDocument.
const char kSecondModelDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<psd version="1.1">
  <model id="A Tool Model"><item name="tlabel" category="attribute" default="a"/></model>
  <model id="Tool Model One"><item name="tlabel" category="attribute" default="again"/></model>
</psd>
)";

// Allows only "plain" for tpaper, and gives drivers named "Tool Driver" tcount 5 by default.
const char kRcf[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<rcf version="1.0">
  <featurelock><item name="tpaper"><pickone name="plain"/></item></featurelock>
  <devicesettings independent="no" drivername="Tool Driver">
    <item name="tcount" value="5"/>
  </devicesettings>
</rcf>
)";

// GoogleTest builds a new fixture for each test, so the sandbox, the archive and any store under
// root_ start fresh. State passes between runs of the tool within one test through the store
// folder, which is what the cache and rcf tests depend on.
class CapsdbToolTest : public ::testing::Test {
 protected:
  // A fatal assertion in here keeps the test body from running, so a missing binary gives one
  // clear message instead of a string of failed runs. TearDown still runs afterwards.
  void SetUp() override {
    const std::string tool = capsdb::testing::ToolPath();
    ASSERT_TRUE(fs::is_regular_file(tool)) << tool << " is missing: build the capsdb target";
    ASSERT_FALSE(sandbox_.root().empty());
    root_ = sandbox_.root();
    archive_ = (root_ / "tools.psz").string();
    // broken.psd is cut off inside its first tag and stands between good entries, so a reader that
    // stopped at the first parse error would miss the models after it.
    ASSERT_TRUE(capsdb::testing::WriteZip(archive_, {{"InnerData.psd", kInnerDocument},
                                                     {"broken.psd", "<psd version="},
                                                     {"tools.psd", kModelDocument},
                                                     {"zz_more.psd", kSecondModelDocument}}));
  }

  // This also runs after a body that ended early on an ASSERT, so the check covers runs in which
  // the tool failed as well as those that succeeded.
  void TearDown() override {
    // The tool's private archive folders must be gone once it has exited.
    EXPECT_TRUE(sandbox_.TemporaryFolderIsEmpty()) << "a temporary folder was left behind";
  }

  // Runs the tool with the arguments; environment holds arguments for env: any "-u NAME" first,
  // then NAME=VALUE settings.
  RunResult Run(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {}) {
    return sandbox_.Run(arguments, environment);
  }

  // A run on the test archive with a store of its own.
  RunResult RunOnArchive(std::vector<std::string> arguments) {
    // These options go at the end, which matters to callers: after a "--" they would be read as
    // plain words, and after an option still waiting for its value they would supply it. Tests
    // with such arguments call Run directly. The list is taken by value, so the caller's copy
    // stays as it was.
    arguments.insert(arguments.end(),
                     {"--archive", archive_, "--store", (root_ / "store").string()});
    return Run(arguments);
  }

  ToolSandbox sandbox_;
  fs::path root_;
  std::string archive_;
};

TEST_F(CapsdbToolTest, ModelsListsTheBundledArchiveSortedOnce) {
  const RunResult result = Run({"models"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> models = TextLines(result.out);
  ASSERT_FALSE(models.empty());
  // The order is that of std::string, by character code and not by locale. The duplicate check on
  // the next line needs it, because adjacent_find sees equal names only when they are neighbours.
  EXPECT_TRUE(std::is_sorted(models.begin(), models.end()));
  EXPECT_EQ(std::adjacent_find(models.begin(), models.end()), models.end());
  for (const std::string& model : models) EXPECT_FALSE(model.empty());
}

TEST_F(CapsdbToolTest, ShowOfFirstBundledModelPrintsItsFeaturesInBothForms) {
  const std::vector<std::string> models = TextLines(Run({"models"}).out);
  ASSERT_FALSE(models.empty());
  const std::string store = (root_ / "store").string();

  // The JSON run comes first because its feature count and first feature name become the expected
  // values for the text run below.
  const RunResult json = Run({"show", models.front(), "--store", store, "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json::Value root = ParseJson(json.out);
  EXPECT_EQ(root["model"].asString(), models.front());
  ASSERT_TRUE(root["features"].isArray());
  ASSERT_GT(root["features"].size(), 0u);
  const std::string first = root["features"][0]["name"].asString();

  const RunResult text = Run({"show", models.front(), "--store", store});
  ASSERT_EQ(text.status, 0) << text.err;
  // The count ties the two forms together: 12 features in the JSON require the heading "features
  // (12)" in the text.
  const std::string heading = "features (" + std::to_string(root["features"].size()) + ")";
  const size_t features = text.out.find(heading);
  ASSERT_NE(features, std::string::npos) << text.out;
  const std::vector<std::string> lines = TextLines(text.out.substr(features));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("  NAME", 0), 0u) << lines[1];
  // rfind with position 0 is a prefix test. The space after the name keeps a longer name that
  // merely begins with it from passing.
  EXPECT_EQ(lines[2].rfind("  " + first + " ", 0), 0u) << lines[2];
}

TEST_F(CapsdbToolTest, ModelsOfAnArchiveSkipBrokenEntriesAndRepeats) {
  const RunResult text = Run({"models", "--archive", archive_});
  ASSERT_EQ(text.status, 0) << text.err;
  // The whole output is compared, so this also shows that the broken entry adds no line and that
  // "Tool Model One" comes out once although two entries hold it.
  EXPECT_EQ(text.out, "A Tool Model\nTool Model One\nTool Model Two\n");

  const RunResult json = Run({"models", "--archive", archive_, "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json::Value models = ParseJson(json.out);
  ASSERT_EQ(models.size(), 3u);
  EXPECT_EQ(models[1].asString(), "Tool Model One");
}

TEST_F(CapsdbToolTest, ShowReportsTheGivenArchiveWithReasonsAndQuotedValues) {
  const RunResult result = RunOnArchive({"show", "Tool Model One"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("archive  " + archive_), std::string::npos) << result.out;
  // Nothing is edited in this run, so tunit still has its default absent and the constraint on
  // glossy holds. The table has to name that condition as the reason.
  EXPECT_NE(result.out.find("glossy  disabled  (because tunit == absent)"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("range 1..9, step 1, magnification 1"), std::string::npos);
  // The &quot; entities in the XML become plain quotes when parsed, and the tool then escapes them
  // with backslashes inside its own quotes.
  EXPECT_NE(result.out.find(R"("label \"one\"")"), std::string::npos);
  // tshade is defined in InnerData.psd and in neither model document, so finding it shows that the
  // inner entry was merged into the model.
  EXPECT_NE(result.out.find("tshade"), std::string::npos) << "inner item missing";
}

TEST_F(CapsdbToolTest, EditsAreAppliedInOrderAndTheirEffectsListed) {
  // Order decides the outcome. glossy is refused while tunit is absent, then tunit becomes
  // present, then the same glossy edit is accepted; 12 is refused because tcount ends at 9. The
  // third set uses the "--set=" spelling so that both forms are covered.
  const RunResult result = RunOnArchive(
      {"show", "Tool Model One", "--json", "--set", "tpaper=glossy", "--set", "tunit=present",
       "--set=tpaper=glossy", "--set", "tcount=12", "--reset", "tcount"});
  // A refused set changes the exit status but does not suppress the output: the full JSON is still
  // printed and is checked below.
  ASSERT_EQ(result.status, 1) << "two sets are refused\n" << result.err;
  const Json::Value root = ParseJson(result.out);
  const Json::Value& edits = root["edits"];
  ASSERT_EQ(edits.size(), 5u);
  const bool accepted[] = {false, true, true, false};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(edits[i]["action"].asString(), "set");
    // A plain --set is mode 0 in the JSON; the text form calls the same kind of edit "validated",
    // as ChangesAreMarkedInTheTable expects.
    EXPECT_EQ(edits[i]["mode"].asInt(), 0);
    EXPECT_EQ(edits[i]["accepted"].asBool(), accepted[i]) << "edit " << i;
  }
  EXPECT_EQ(edits[4]["action"].asString(), "reset");
  // A reset has no accepted member at all, so a reader of the JSON must not take its absence for a
  // refusal.
  EXPECT_FALSE(edits[4].isMember("accepted"));

  const Json::Value* paper = FindNamed(root["changes"], "tpaper");
  ASSERT_NE(paper, nullptr) << result.out;
  EXPECT_EQ((*paper)["before"]["value"].asString(), "plain");
  EXPECT_EQ((*paper)["after"]["value"].asString(), "glossy");
  EXPECT_NE(FindNamed(root["changes"], "tunit"), nullptr);
  // The set to 12 was refused and the reset leads back to the default 3, so tcount ends where it
  // began. Changes compare the state before and after all edits, not the single steps.
  EXPECT_EQ(FindNamed(root["changes"], "tcount"), nullptr);
  const Json::Value* shown = FindNamed(root["features"], "tpaper");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ((*shown)["value"].asString(), "glossy");
  // Options keep document order, so index 1 is glossy. It began disabled and must be enabled now
  // that tunit is present.
  EXPECT_FALSE((*shown)["options"][1]["disabled"].asBool());
}

TEST_F(CapsdbToolTest, ChangesAreMarkedInTheTable) {
  const RunResult result = RunOnArchive({"show", "Tool Model One", "--set", "tunit=present"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("set tunit=present (validated)  accepted"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("tunit  value absent -> present"), std::string::npos) << result.out;
  bool marked = false;
  for (const std::string& line : TextLines(result.out)) {
    // The leading blanks and the trailing space pick lines that start with exactly this name. Each
    // such line overwrites marked, so the last one decides.
    if (line.rfind("  tunit ", 0) == 0) marked = line.find("changed") != std::string::npos;
  }
  EXPECT_TRUE(marked) << result.out;
}

TEST_F(CapsdbToolTest, ItemPrintsTheRecordAndItsStaticInformation) {
  const RunResult result = RunOnArchive({"item", "Tool Model One", "tpaper", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Json::Value root = ParseJson(result.out);
  const Json::Value& item = root["item"];
  EXPECT_EQ(item["type"].asString(), "pickone");
  EXPECT_EQ(item["optionCount"].asInt(), 2);
  ASSERT_EQ(item["options"].size(), 2u);
  const Json::Value& glossy = item["options"][1];
  EXPECT_TRUE(glossy["disabled"].asBool());
  EXPECT_EQ(glossy["values"][0].asString(), "9");
  // The expression "tunit == absent" comes back split into name, operator and value, so users of
  // the JSON need not parse it.
  const Json::Value& condition = glossy["reasons"][0]["conditions"][0];
  EXPECT_EQ(condition["name"].asString(), "tunit");
  EXPECT_EQ(condition["operator"].asString(), "==");
  EXPECT_EQ(condition["value"].asString(), "absent");

  const Json::Value& info = root["staticInfo"];
  ASSERT_EQ(info["dataInfo"].size(), 1u);
  // The document declares offset 4, yet the expected report is -1, while type and size come
  // through as written. Don't copy the offset from the XML when changing this check.
  EXPECT_EQ(info["dataInfo"][0]["offset"].asInt(), -1);
  EXPECT_EQ(info["dataInfo"][0]["type"].asString(), "char");
  EXPECT_EQ(info["dataInfo"][0]["size"].asInt(), 1);
  // Static information lists the values of the options themselves, so plain shows 7 here whatever
  // tpaper is currently set to.
  EXPECT_EQ(info["options"][0]["values"][0].asString(), "7");
}

TEST_F(CapsdbToolTest, DataFollowsTheCurrentValue) {
  struct Case {
    std::vector<std::string> edits;
    const char* value;
  };
  // Without edits tpaper is plain, which carries 7. The second case must set tunit before tpaper,
  // or glossy would be refused, the value would stay 7 and the exit status would be 1. Both cases
  // share one store, and the unedited one runs first.
  const Case cases[] = {
      {{}, "7"},
      {{"--set", "tunit=present", "--set", "tpaper=glossy"}, "9"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"data", "Tool Model One", "tpaper", "--json"};
    arguments.insert(arguments.end(), c.edits.begin(), c.edits.end());
    const RunResult result = RunOnArchive(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    // The member is copied out by value because the parsed document is a temporary that ends with
    // this statement; a reference into it would dangle.
    const Json::Value items = ParseJson(result.out)["dataItems"];
    ASSERT_EQ(items.size(), 1u) << result.out;
    EXPECT_EQ(items[0]["number"].asInt(), -1);
    EXPECT_EQ(items[0]["type"].asString(), "char");
    EXPECT_EQ(items[0]["value"].asString(), c.value);
  }
}

TEST_F(CapsdbToolTest, RcfIsKeptInTheStoreAndAppliedOnLaterRuns) {
  const fs::path rcf = root_ / "policy.rcf";
  WriteFileBytes(rcf, kRcf);
  const RunResult first = RunOnArchive({"show", "Tool Model One", "--rcf", rcf.string()});
  ASSERT_EQ(first.status, 0) << first.err;
  // The stored copy must match the given file byte for byte.
  EXPECT_EQ(ReadFileBytes(root_ / "store" / "UI_Customize"), kRcf);
  // Two causes meet here: tunit is absent, so the constraint disables glossy, and the feature lock
  // lists plain alone, so glossy is locked out as well.
  EXPECT_NE(first.out.find("glossy  disabled, locked out"), std::string::npos) << first.out;

  // No --rcf this time: the lock can come only from what the first run left in the store.
  const RunResult later = RunOnArchive({"show", "Tool Model One"});
  ASSERT_EQ(later.status, 0) << later.err;
  EXPECT_NE(later.out.find("glossy  disabled, locked out"), std::string::npos) << later.out;
}

// The store persists, so the second run of a model takes the description cache; a changed
// model entry is read from XML again. Apart from that line both runs print the same.
TEST_F(CapsdbToolTest, SecondShowLoadsFromTheDescriptionCache) {
  // Drops the one line that is meant to differ between a run from XML and a run from the cache, so
  // the rest can be compared as a whole.
  auto without_load_line = [](const std::string& text) {
    std::string kept;
    for (const std::string& line : TextLines(text)) {
      if (line.rfind("loaded   ", 0) != 0) kept += line + "\n";
    }
    return kept;
  };
  const RunResult first = RunOnArchive({"show", "Tool Model One"});
  ASSERT_EQ(first.status, 0) << first.err;
  // The newline in front ties the match to the start of a line.
  EXPECT_NE(first.out.find("\nloaded   from XML\n"), std::string::npos) << first.out;
  ASSERT_TRUE(fs::is_regular_file(root_ / "store" / "CDB_SERIALIZEDPSD"));

  const RunResult second = RunOnArchive({"show", "Tool Model One"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("\nloaded   from the description cache\n"), std::string::npos)
      << second.out;
  EXPECT_EQ(without_load_line(second.out), without_load_line(first.out));
  const RunResult json = RunOnArchive({"show", "Tool Model One", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(ParseJson(json.out)["loadedFrom"].asString(), "cache");

  std::string changed = kModelDocument;
  // 21 is the length of the replaced text: 6 for "label ", 6 for each &quot; and 3 for the word.
  // "uno" is as long as "one", so the entry keeps its size and a comparison of lengths alone would
  // not notice the change.
  changed.replace(changed.find("label &quot;one&quot;"), 21, "label &quot;uno&quot;");
  ASSERT_TRUE(capsdb::testing::WriteZip(
      archive_, {{"InnerData.psd", kInnerDocument}, {"tools.psd", changed}}));
  const RunResult reread = RunOnArchive({"show", "Tool Model One", "--json"});
  ASSERT_EQ(reread.status, 0) << reread.err;
  EXPECT_EQ(ParseJson(reread.out)["loadedFrom"].asString(), "xml");
  // This calls Run because RunOnArchive would add --store. The store on disk still holds a
  // description, but with --no-store the tool has to report XML.
  const RunResult without_store =
      Run({"show", "Tool Model One", "--archive", archive_, "--no-store"});
  ASSERT_EQ(without_store.status, 0) << without_store.err;
  EXPECT_NE(without_store.out.find("\nloaded   from XML\n"), std::string::npos);
}

TEST_F(CapsdbToolTest, DriverNameReachesTheDeviceSettings) {
  WriteFileBytes(root_ / "policy.rcf", kRcf);
  struct Case {
    const char* driver;
    const char* count;
  };
  // The rcf gives tcount the value 5 for "Tool Driver" alone; with another name the default 3 from
  // the model document must remain. The check reads the default, since that is what the device
  // settings alter.
  for (const Case& c : {Case{"Tool Driver", "5"}, Case{"Other Driver", "3"}}) {
    const RunResult result = RunOnArchive({"item", "Tool Model One", "tcount", "--json", "--driver",
                                           c.driver, "--rcf", (root_ / "policy.rcf").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ParseJson(result.out)["item"]["default"].asString(), c.count) << c.driver;
  }
}

TEST_F(CapsdbToolTest, DefaultStoreIsAnEncodedFolderPerModel) {
  const fs::path home = root_ / "home";
  const fs::path state = root_ / "state";
  struct Case {
    std::vector<std::string> environment;
    const char* model;
    fs::path folder;
  };
  // The folder is made by the first write; a saved setting is one.
  const Case cases[] = {
      {{"-u", "XDG_STATE_HOME", "HOME=" + home.string()},
       "Tool Model One",
       home / ".local/state/capsdb/Tool%20Model%20One"},
      {{"HOME=" + home.string(), "XDG_STATE_HOME=" + state.string()},
       "Tool Model Two",
       state / "capsdb/Tool%20Model%20Two"},
  };
  for (const Case& c : cases) {
    // Run is used without --store, since giving a store would bypass the default folder under
    // test.
    const RunResult result =
        Run({"set", c.model, "tlabel=kept", "--archive", archive_}, c.environment);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_regular_file(c.folder / "capsdb_saved_settings")) << c.folder;
  }
  // Refused by the library, and the encoded folder is never made outside the store root.
  Run({"set", "../../escape", "tlabel=x", "--archive", archive_},
      {"HOME=" + home.string(), "XDG_STATE_HOME=" + state.string()});
  // Joined unencoded to state/capsdb, "../../escape" would climb two levels and land at this path.
  // The next check covers a climb of one level, and the last one the encoded name, where a dot is
  // %2E and a slash %2F.
  EXPECT_FALSE(fs::exists(root_ / "escape"));
  EXPECT_FALSE(fs::exists(state / "escape"));
  EXPECT_FALSE(fs::exists(state / "capsdb/%2E%2E%2F%2E%2E%2Fescape"));
}

TEST_F(CapsdbToolTest, FailuresExitWithOneAndSayWhy) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // Each case needs at least two arguments, because the failure message below prints the first
  // two.
  const Case cases[] = {
      {{"show", "No Such Model"}, "no description for model \"No Such Model\""},
      {{"item", "Tool Model One", "nosuchitem"}, "no item \"nosuchitem\""},
      {{"data", "Tool Model One", "nosuchitem"}, "no item \"nosuchitem\""},
      {{"show", "Tool Model One", "--set", "nosuchitem=1"}, "no item \"nosuchitem\""},
      {{"show", "Tool Model One", "--reset", "nosuchitem"}, "no item \"nosuchitem\""},
      {{"show", "Tool Model One", "--rcf", "/nonexistent/policy.rcf"}, "cannot read"},
  };
  for (const Case& c : cases) {
    const RunResult result = RunOnArchive(c.arguments);
    EXPECT_EQ(result.status, 1) << c.arguments[0] << " " << c.arguments[1];
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // Errors belong on standard error; standard output stays empty, so a caller that reads it
    // never gets a partial result.
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
  // models does not take --store, so RunOnArchive would turn this into a usage error with status
  // 2.
  const RunResult missing_archive = Run({"models", "--archive", (root_ / "none.psz").string()});
  EXPECT_EQ(missing_archive.status, 1);
  const RunResult missing_library = Run({"show", "X", "--library", (root_ / "none.so").string()});
  EXPECT_EQ(missing_library.status, 1);
  // The message concerns the library and not the unknown model "X", so loading must fail before
  // the model is looked up.
  EXPECT_NE(missing_library.err.find("cannot load"), std::string::npos);
}

TEST_F(CapsdbToolTest, BadUsageExitsWithTwo) {
  // These go through Run unchanged. With RunOnArchive the bare "--store" would swallow the
  // appended "--archive" as its value and no longer be the case meant here.
  const std::vector<std::string> cases[] = {
      {},
      {"frobnicate"},
      {"show"},
      {"show", "a", "b"},
      {"item", "Tool Model One"},
      {"show", "Tool Model One", "--bogus"},
      {"show", "Tool Model One", "--set", "novalue"},
      {"show", "Tool Model One", "--set", "=value"},
      {"show", "Tool Model One", "--store"},
      {"show", "Tool Model One", "--json=yes"},
      {"show", "Tool Model One", "--no-store", "--rcf", "x"},
      {"models", "--store", "x"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    const RunResult result = Run(arguments);
    EXPECT_EQ(result.status, 2) << ::testing::PrintToString(arguments);
    EXPECT_NE(result.err.find("capsdb: "), std::string::npos);
  }
  const RunResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: capsdb"), std::string::npos);
}

TEST_F(CapsdbToolTest, EachCommandHasItsOwnHelpAndMisspellingsGetTheNearestNames) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> present;  // on stdout for status 0, else on stderr
    std::vector<std::string> absent;
  };
  // The absent lists keep a command's help to its own options: --all appears for reset but not for
  // show. Help also wins over the check for missing words, so "show --help" succeeds without a
  // model.
  const Case cases[] = {
      {{"show", "--help"},
       0,
       {"usage: capsdb show MODEL [OPTIONS]\n", "--set NAME=VALUE"},
       {"--all"}},
      {{"show", "Tool Model One", "-h"}, 0, {"usage: capsdb show MODEL"}, {}},
      {{"help", "reset"}, 0, {"usage: capsdb reset MODEL", "--all"}, {}},
      {{"lint", "--help"}, 0, {"usage: capsdb lint", "--json"}, {"--store", "--archive"}},
      {{"models", "--help"}, 0, {"--archive FILE", "--library PATH"}, {"--set", "--store"}},
      {{"help"}, 0, {"usage: capsdb models", "commands:"}, {}},
      {{"shwo", "Tool Model One"}, 2, {"unknown command shwo; did you mean show?"}, {}},
      {{"rcf-remvoe", "Tool Model One"}, 2, {"did you mean rcf-remove"}, {}},
      {{"show", "Tool Model One", "--sett", "tunit=present"}, 2, {"did you mean --set?"}, {}},
      {{"show", "Tool Model One", "--jsno"},
       2,
       {"unknown option --jsno; did you mean --json?"},
       {}},
      {{"models", "--store", "x"}, 2, {"models does not take --store"}, {}},
      {{"lint", "x.psz", "--archive", "x"}, 2, {"lint does not take --archive"}, {}},
      {{"--verison"}, 2, {"did you mean --version?"}, {}},
  };
  for (const Case& c : cases) {
    const RunResult result = Run(c.arguments);
    const std::string where = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(result.status, c.status) << where << "\n" << result.err;
    const std::string& text = c.status == 0 ? result.out : result.err;
    for (const std::string& wanted : c.present) {
      EXPECT_NE(text.find(wanted), std::string::npos) << where << ": " << wanted << "\n" << text;
    }
    for (const std::string& unwanted : c.absent) {
      EXPECT_EQ(text.find(unwanted), std::string::npos) << where << ": " << unwanted << "\n"
                                                        << text;
    }
  }
}

TEST_F(CapsdbToolTest, VersionNamesTheToolTheLibraryAndTheArchive) {
  const RunResult bundled = Run({"--version"});
  ASSERT_EQ(bundled.status, 0) << bundled.err;
  const std::vector<std::string> lines = TextLines(bundled.out);
  ASSERT_EQ(lines.size(), 3u) << bundled.out;
  EXPECT_EQ(lines[0].rfind("capsdb ", 0), 0u);
  // The library's version comes from the versioned file its name leads to.
  EXPECT_EQ(lines[1], "library " + capsdb::testing::BinaryPath("/lib/libvomelqcd.so") +
                          ", version " + lines[0].substr(7));
  EXPECT_EQ(lines[2], "archive " + capsdb::testing::BinaryPath("/lib/libvomelqcd.psz"));

  const RunResult given = Run({"--version", "--archive", archive_});
  EXPECT_EQ(TextLines(given.out).back(), "archive " + archive_);
  // A missing archive is reported in the line itself and does not stop the version output. The
  // option also stands before --version here, so its position must not matter.
  const RunResult missing = Run({"--archive", (root_ / "none.psz").string(), "--version"});
  EXPECT_EQ(TextLines(missing.out).back(),
            "archive " + (root_ / "none.psz").string() + " (missing)");
}

TEST_F(CapsdbToolTest, OptionsMayComeBeforeTheCommandAndWordsAfterDashesAreWords) {
  const RunResult models = Run({"--json", "--archive", archive_, "models"});
  ASSERT_EQ(models.status, 0) << models.err;
  EXPECT_EQ(ParseJson(models.out).size(), 3u) << models.out;
  const RunResult show = Run({"--store", (root_ / "store").string(), "--json", "item", "--archive",
                              archive_, "Tool Model One", "--", "tpaper"});
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_EQ(ParseJson(show.out)["item"]["name"].asString(), "tpaper");
  // The archive and store options have to precede the "--". After it, "--set" is an item name, so
  // the run fails with 1 for an unknown item and not with 2 for bad usage.
  const RunResult dashed = Run({"item", "Tool Model One", "--archive", archive_, "--store",
                                (root_ / "store").string(), "--", "--set"});
  EXPECT_EQ(dashed.status, 1);
  EXPECT_NE(dashed.err.find("no item \"--set\""), std::string::npos) << dashed.err;
  // A word that names a command is a word of the first command.
  const RunResult named = RunOnArchive({"item", "Tool Model One", "list"});
  EXPECT_EQ(named.status, 1);
  EXPECT_NE(named.err.find("no item \"list\""), std::string::npos) << named.err;
}

TEST_F(CapsdbToolTest, UpdateExitStatusFollowsItsResult) {
  // The test doesn't fix which result the update gives for this printer name; it checks that the
  // parts of the answer agree.
  const RunResult result =
      RunOnArchive({"update", "Tool Model One", "--json", "--printer", "tool-test-printer"});
  const Json::Value root = ParseJson(result.out);
  ASSERT_TRUE(root["updateResult"].isInt()) << result.out << result.err;
  const int code = root["updateResult"].asInt();
  // Results up to 2 count as success: a result of 1 exits with 0, a result of 5 with 1.
  EXPECT_EQ(result.status, code <= 2 ? 0 : 1) << "result " << code;
  // Whatever the number, the tool must have a description for it.
  EXPECT_NE(root["updateMeaning"].asString(), "unknown result");
  EXPECT_TRUE(root["changes"].isArray());
}

}  // namespace
}  // namespace capsdb
