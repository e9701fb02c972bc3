// The capsdb tool as an administrator uses it: customisation documents checked before they
// replace a working one, saved settings, refusals with their reasons, the compact listing, and
// messages that say what is wrong. Every check runs the built tool on an archive built here.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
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
using capsdb::testing::ToolRun;
using capsdb::testing::ToolSandbox;
using capsdb::testing::WriteFileBytes;

// apaper's glossy needs aunit; afinish as a whole needs aunit; amany has more options than a
// line holds; anote's default is longer than a table column.
const char kModels[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<psd version="1.0">
  <model id="Admin Model">
    <item name="aunit" category="option" type="pickone" default="absent" priority="10">
      <pickone name="absent"/>
      <pickone name="present"/>
    </item>
    <item name="apaper" category="feature" type="pickone" default="plain" priority="20">
      <pickone name="plain"/>
      <pickone name="glossy">
        <constraint><condition expression="aunit == absent"/></constraint>
      </pickone>
      <pickone name="heavy"/>
    </item>
    <item name="afinish" category="feature" type="pickone" default="off" priority="25">
      <constraint fixvalue="off"><condition expression="aunit == absent"/></constraint>
      <pickone name="off"/>
      <pickone name="on"/>
    </item>
    <item name="acount" category="feature" type="range" default="3" priority="30">
      <range min="1" max="9" step="1" magnification="1"/>
    </item>
    <item name="amany" category="feature" type="pickone" default="first" priority="40">
      <pickone name="first"/>
      <pickone name="option_number_two"/>
      <pickone name="option_number_three"/>
      <pickone name="option_number_four"/>
      <pickone name="option_number_five"/>
      <pickone name="option_number_six"/>
      <pickone name="option_number_seven"/>
      <pickone name="option_number_eight"/>
    </item>
    <item name="anote" category="attribute"
          default="a note much longer than any table column is allowed to be wide"/>
  </model>
  <model id="Admin Model Two">
    <item name="anote" category="attribute" default="two"/>
  </model>
  <model id="Unrelated Device">
    <item name="anote" category="attribute" default="three"/>
  </model>
</psd>
)";

// Allows only plain for apaper, so glossy and heavy become locked. Heavy has no constraint of its
// own in the model, which makes it the option that shows whether the lock is in force.
const char kPolicy[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<rcf version="1.0">
  <featurelock><item name="apaper"><pickone name="plain"/></item></featurelock>
</rcf>
)";

// Tests run the tool as separate processes that share one store, so what one run saves is what the
// next one finds. Each test has its own sandbox and starts with no stored document and no saved
// settings.
class CapsdbToolAdminTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sandbox_.root().empty());
    archive_ = (sandbox_.root() / "admin.psz").string();
    ASSERT_TRUE(capsdb::testing::WriteZip(
        archive_, {{"InnerData.psd", "<innerpsd/>"}, {"admin.psd", kModels}}));
    // Only the path is set here. The folder is left for the tool to create, so tests can also
    // check when it is made.
    store_ = sandbox_.root() / "store";
    policy_ = sandbox_.root() / "policy.rcf";
    WriteFileBytes(policy_, kPolicy);
  }

  // Checked after each test, including those whose runs are meant to fail, so error paths must
  // clean up as well.
  void TearDown() override {
    EXPECT_TRUE(sandbox_.TemporaryFolderIsEmpty()) << "the tool left a temporary folder";
  }

  // A run on the test archive with the test store.
  ToolRun Tool(std::vector<std::string> arguments, const std::vector<std::string>& environment = {},
               const std::string& stdout_target = "") {
    // The archive and store are appended to whatever the test passes. Tests that need a different
    // store, a missing archive or the default store call the sandbox directly.
    arguments.insert(arguments.end(), {"--archive", archive_, "--store", store_.string()});
    return sandbox_.Run(arguments, environment, stdout_target);
  }

  // The raw text of the saved settings, used both for parsing and for comparing byte for byte.
  std::string Saved() const { return ReadFileBytes(store_ / "capsdb_saved_settings"); }

  ToolSandbox sandbox_;
  std::string archive_;
  fs::path store_;
  fs::path policy_;
};

// A good document is stored first, then unusable ones are offered in turn. A replacement written
// before it was checked would show as a difference in the stored bytes.
TEST_F(CapsdbToolAdminTest, UnusableCustomisationIsRefusedAndTheStoredOneKeptByteForByte) {
  ASSERT_EQ(Tool({"show", "Admin Model", "--rcf", policy_.string()}).status, 0);
  const std::string stored = ReadFileBytes(store_ / "UI_Customize");
  // The store keeps the file as it was given, not a rewritten form of it. The later comparisons
  // depend on this.
  ASSERT_EQ(stored, kPolicy);

  struct Case {
    const char* name;
    const char* bytes;
    const char* message;  // besides the file name
  };
  const Case cases[] = {
      {"unclosed.rcf", "<rcf>\n<featurelock>\n<item name=\"apaper\">\n</rcf>\n", ":4: "},
      {"README.md", "# A read-me\n\nNot a document at all.\n", ":1: "},
      {"empty.rcf", "", "empty.rcf:"},
      {"other.rcf", "<psd version=\"1.0\"/>", "not a customisation document"},
  };
  for (const Case& c : cases) {
    const fs::path file = sandbox_.root() / c.name;
    WriteFileBytes(file, c.bytes);
    const ToolRun run = Tool({"show", "Admin Model", "--rcf", file.string()});
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_NE(run.err.find(file.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A refused document stops the run before it lists anything, so a script never receives output
    // that ignores the document it asked for.
    EXPECT_TRUE(run.out.empty()) << run.out;
    // Compared after each case, so a failure names the document that damaged the stored one.
    EXPECT_EQ(ReadFileBytes(store_ / "UI_Customize"), stored) << c.name;
  }
  // libxml2's own words reach the user.
  const ToolRun unclosed =
      Tool({"list", "Admin Model", "--rcf", (sandbox_.root() / "unclosed.rcf").string()});
  // The file is still there from the loop. This run uses list, so the parser's message is shown to
  // reach the user through that command as well.
  EXPECT_NE(unclosed.err.find("mismatch"), std::string::npos) << unclosed.err;
}

// Unknown names are only warnings, because the rest of the document can still apply. An unreadable
// document, by contrast, is refused.
TEST_F(CapsdbToolAdminTest, CustomisationNamesTheModelLacksAreWarnedAboutAndTheDocumentStored) {
  // Four entries name something the model lacks: an item in the lock, an option, a setting value
  // and a string item. The known option plain and the value 4 for acount are there to show that
  // correct entries stay quiet.
  const char document[] = R"(<rcf>
  <featurelock>
    <item name="nosuchitem"><pickone name="x"/></item>
    <item name="apaper"><pickone name="shiny"/><pickone name="plain"/></item>
  </featurelock>
  <devicesettings independent="yes" drivername="">
    <item name="aunit" value="sideways"/>
    <item name="acount" value="4"/>
  </devicesettings>
  <modifyitem><item name="nosuchstring"><string max="4"/></item></modifyitem>
</rcf>)";
  const fs::path file = sandbox_.root() / "typos.rcf";
  WriteFileBytes(file, document);
  const ToolRun run = Tool({"show", "Admin Model", "--rcf", file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> expected = {
      "featurelock names item \"nosuchitem\"",
      "featurelock item \"apaper\" allows \"shiny\"",
      "devicesettings item \"aunit\" sets \"sideways\"",
      "modifyitem names item \"nosuchstring\"",
  };
  // Each warning must begin with the file's path, so the path and the text are searched for as one
  // string.
  for (const std::string& warning : expected) {
    EXPECT_NE(run.err.find("warning: " + file.string() + ": " + warning), std::string::npos)
        << run.err;
  }
  // The whole error output is searched, so neither word may occur anywhere in it, not even inside
  // another warning.
  EXPECT_EQ(run.err.find("plain"), std::string::npos) << "a known option was warned about";
  EXPECT_EQ(run.err.find("acount"), std::string::npos) << "a range value was warned about";
  // The document is stored with its unknown names in place; warnings do not strip them.
  EXPECT_EQ(ReadFileBytes(store_ / "UI_Customize"), document);
}

// Follows a document through its life: none, given, stored, printed, removed. Each step reads what
// the previous run left in the store.
TEST_F(CapsdbToolAdminTest, TheCustomisationInForceIsNamedPrintedAndRemovable) {
  const std::string stored_path = (store_ / "UI_Customize").string();
  EXPECT_NE(Tool({"show", "Admin Model"}).out.find("rcf      none\n"), std::string::npos);

  const ToolRun given = Tool({"show", "Admin Model", "--rcf", policy_.string()});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_NE(given.out.find("rcf      " + policy_.string() + " (given, now stored)\n"),
            std::string::npos)
      << given.out;

  const ToolRun later = Tool({"show", "Admin Model", "--json"});
  const Json::Value customisation = ParseJson(later.out)["customisation"];
  // This run was given no document, so the path is now that of the stored copy and not of the file
  // it came from.
  EXPECT_EQ(customisation["path"].asString(), stored_path);
  EXPECT_EQ(customisation["source"].asString(), "stored");
  // The star marks the current value and an exclamation mark an option that cannot be chosen.
  // Glossy is blocked by its own constraint anyway; heavy is marked only because of the lock.
  EXPECT_NE(Tool({"list", "Admin Model"}).out.find("apaper: *plain !glossy !heavy"),
            std::string::npos);

  const ToolRun printed = Tool({"rcf", "Admin Model"});
  EXPECT_EQ(printed.status, 0) << printed.err;
  // The stored bytes come out unchanged, so the output can be saved and given back as a document.
  EXPECT_EQ(printed.out, kPolicy);

  const ToolRun removed = Tool({"rcf-remove", "Admin Model"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_NE(removed.out.find(stored_path), std::string::npos) << removed.out;
  EXPECT_FALSE(fs::exists(stored_path));
  EXPECT_NE(Tool({"show", "Admin Model"}).out.find("rcf      none\n"), std::string::npos);
  // Heavy is free again, while glossy stays blocked because aunit is still absent. The comparison
  // therefore tells the lock apart from the model's own constraint.
  EXPECT_NE(Tool({"list", "Admin Model"}).out.find("apaper: *plain !glossy heavy"),
            std::string::npos)
      << "the lock outlived its document";

  const ToolRun nothing = Tool({"rcf", "Admin Model"});
  // Printing fails when there is nothing to print, but removing succeeds, so a script can remove a
  // document without first asking whether there is one.
  EXPECT_EQ(nothing.status, 1);
  EXPECT_NE(nothing.err.find("no customisation document is stored"), std::string::npos);
  EXPECT_EQ(Tool({"rcf-remove", "Admin Model"}).status, 0) << "removing nothing is no failure";
}

TEST_F(CapsdbToolAdminTest, AMisspeltModelLeavesNothingBehindAndGetsTheNearestNames) {
  const fs::path state = sandbox_.root() / "state";
  // These runs name no store, so the default location under this variable is used. Pointing it
  // into the sandbox makes any folder created by mistake visible.
  const std::vector<std::string> environment = {"XDG_STATE_HOME=" + state.string()};
  // The three runs would each have something to store or apply if the name were right: a document,
  // a saved value and a what-if.
  const std::vector<std::vector<std::string>> runs = {
      {"show", "Admin Modle", "--rcf", policy_.string()},
      {"set", "Admin Modle", "acount=4"},
      {"list", "Admin Modle", "--set", "acount=4"},
  };
  // The arguments are taken by value because the archive is appended to them.
  for (std::vector<std::string> arguments : runs) {
    arguments.insert(arguments.end(), {"--archive", archive_});
    const ToolRun run = sandbox_.Run(arguments, environment);
    EXPECT_EQ(run.status, 1) << arguments[0];
    EXPECT_NE(run.err.find("no description for model \"Admin Modle\""), std::string::npos);
    EXPECT_NE(run.err.find("did you mean \"Admin Model\"?"), std::string::npos) << run.err;
    // A suggestion must be near the given name. Listing every model of the archive would fail
    // here.
    EXPECT_EQ(run.err.find("Unrelated Device"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(state)) << "a store folder was made for a model that does not exist";

  // Nothing near: point at the model list instead.
  const ToolRun far = Tool({"show", "Completely Different"});
  // The name resembles none of the models, so the message points to the command that lists them.
  EXPECT_NE(far.err.find("capsdb models"), std::string::npos) << far.err;
}

// Saved values are kept as an ordered list, because a later value may depend on an earlier one.
TEST_F(CapsdbToolAdminTest, SetSavesValidatedSetsThatLaterRunsApplyInOrder) {
  // The sets apply from left to right within the run as well: glossy is accepted only because
  // aunit=present comes before it.
  const ToolRun set = Tool({"set", "Admin Model", "aunit=present", "apaper=glossy", "acount=5"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("saved    aunit=present apaper=glossy acount=5"), std::string::npos)
      << set.out;

  // Applied in order on a later run: glossy needs aunit first.
  const Json::Value later = ParseJson(Tool({"show", "Admin Model", "--json"}).out);
  EXPECT_EQ((*FindNamed(later["features"], "apaper"))["value"].asString(), "glossy");
  EXPECT_EQ((*FindNamed(later["features"], "acount"))["value"].asString(), "5");
  // The saved list keeps the order in which the values were given, with aunit first. Sorting it by
  // name would put apaper ahead of aunit, and a later run would then refuse glossy.
  ASSERT_EQ(later["savedSettings"].size(), 3u);
  EXPECT_EQ(later["savedSettings"][0]["name"].asString(), "aunit");

  // Setting a name again moves it last; a refused set is not saved and fails the run.
  const ToolRun again = Tool({"set", "Admin Model", "acount=6", "acount=0"});
  EXPECT_EQ(again.status, 1);
  const Json::Value saved = ParseJson(Saved());
  // The new acount replaces the earlier 5 instead of adding a fourth entry, and the refused 0 does
  // not overwrite the 6.
  ASSERT_EQ(saved.size(), 3u) << Saved();
  EXPECT_EQ(saved[2]["name"].asString(), "acount");
  EXPECT_EQ(saved[2]["value"].asString(), "6");

  // A what-if on show changes nothing saved.
  const std::string before = Saved();
  EXPECT_EQ(Tool({"show", "Admin Model", "--set", "acount=2"}).status, 0);
  // Compared as bytes, so even rewriting the file in another form would count as a change.
  EXPECT_EQ(Saved(), before);
  EXPECT_NE(sandbox_.Run({"--help"}).out.find("a what-if: nothing is saved"), std::string::npos);
}

TEST_F(CapsdbToolAdminTest, ResetForgetsOneOrAllSavedValues) {
  ASSERT_EQ(Tool({"set", "Admin Model", "aunit=present", "acount=5"}).status, 0);

  // One name has a saved value and the other has none. The run reports the unknown one and fails,
  // but it still forgets the first.
  const ToolRun one = Tool({"reset", "Admin Model", "acount", "nosuchvalue"});
  EXPECT_EQ(one.status, 1) << "a name without a saved value is an error";
  EXPECT_NE(one.err.find("nosuchvalue has no saved value"), std::string::npos) << one.err;
  EXPECT_NE(one.out.find("forgot acount"), std::string::npos) << one.out;
  // With its saved value gone, acount is back at the model default of 3, and aunit keeps what was
  // saved for it.
  EXPECT_NE(Tool({"list", "Admin Model"}).out.find("acount: *3 "), std::string::npos);
  EXPECT_NE(Tool({"list", "Admin Model"}).out.find("aunit: *present "), std::string::npos);

  EXPECT_EQ(Tool({"reset", "Admin Model", "--all"}).status, 0);
  // When nothing is left to remember, the file itself is removed and not left behind as an empty
  // list.
  EXPECT_FALSE(fs::exists(store_ / "capsdb_saved_settings"));
  EXPECT_NE(Tool({"list", "Admin Model"}).out.find("aunit: *absent "), std::string::npos);
}

// Each reason a value can be refused for has its own wording, and all of them must show in the
// text output, in the JSON and in the exit status.
TEST_F(CapsdbToolAdminTest, ARefusedSetSaysWhyAndFails) {
  struct Case {
    std::vector<std::string> arguments;
    const char* reason;
  };
  // The cases are an unknown choice, a value outside the range, an option blocked by a condition,
  // a whole item held by a condition, and an option locked by the customisation document.
  const Case cases[] = {
      {{"--set", "apaper=shiny"},
       "shiny is not one of the choices of apaper: plain, glossy, heavy"},
      {{"--set", "acount=0"}, "0 is outside the range 1..9 of acount"},
      {{"--set", "apaper=glossy"}, "glossy is disabled because aunit == absent"},
      {{"--set", "afinish=on"}, "afinish is constrained because aunit == absent"},
      {{"--rcf", "POLICY", "--set", "apaper=heavy"}, "heavy is locked out"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"show", "Admin Model"};
    for (const std::string& argument : c.arguments) {
      // The policy file's path is known only at run time, so the word POLICY in a case is replaced
      // by it here.
      arguments.push_back(argument == "POLICY" ? policy_.string() : argument);
    }
    const ToolRun text = Tool(arguments);
    EXPECT_EQ(text.status, 1) << c.reason;
    EXPECT_NE(text.out.find("refused: "), std::string::npos) << text.out;
    // The same edit is run again for JSON output. The first run saved no value, since edits on
    // show are what-ifs, so both runs meet the same starting state.
    arguments.push_back("--json");
    const ToolRun json = Tool(arguments);
    EXPECT_EQ(json.status, 1) << c.reason;
    // Each case has a single edit, so the first entry is the one under test.
    const Json::Value edit = ParseJson(json.out)["edits"][0];
    EXPECT_FALSE(edit["accepted"].asBool());
    EXPECT_NE(edit["reason"].asString().find(c.reason), std::string::npos)
        << edit["reason"].asString();
    // The case with the policy also stores it. Removing it keeps the lock from reaching later
    // cases and the check after the loop; for the other cases there is nothing to remove, which is
    // no error.
    fs::remove(store_ / "UI_Customize");
  }
  // The same edit accepted once its condition holds.
  EXPECT_EQ(
      Tool({"show", "Admin Model", "--set", "aunit=present", "--set", "apaper=glossy"}).status, 0);
}

// Separates a text that cannot be understood, which is bad usage with status 2, from a well-formed
// one naming an unknown item, which fails with status 1.
TEST_F(CapsdbToolAdminTest, MultiItemTextsThatAreNotTheirJsonAreUsageErrors) {
  struct Case {
    const char* option;
    const char* text;
    int status;
    const char* message;
  };
  // Values must be strings even for a range, so the number 4 is refused and "4" is accepted.
  // Setting takes an object and resetting takes an array, and each refuses the other's form.
  const Case cases[] = {
      {"--set-many", "{\"acount\": ", 2, "--set-many needs an object"},
      {"--set-many", "[\"acount\"]", 2, "--set-many needs an object"},
      {"--set-many", "{\"acount\": 4}", 2, "is not a string"},
      {"--reset-many", "acount", 2, "--reset-many needs an array"},
      {"--reset-many", "{\"a\": \"acount\"}", 2, "--reset-many needs an array"},
      {"--set-many", "{\"nosuchitem\": \"1\"}", 1, "no item \"nosuchitem\""},
      {"--reset-many", "[\"nosuchitem\"]", 1, "no item \"nosuchitem\""},
      {"--set-many", "{\"acount\": \"4\"}", 0, ""},
      {"--reset-many", "[\"acount\"]", 0, ""},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool({"show", "Admin Model", c.option, c.text});
    EXPECT_EQ(run.status, c.status) << c.option << " " << c.text << "\n" << run.err;
    // The successful cases have an empty message, which is found in any text, so for them only the
    // status counts.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.status != 0) {
      // Both kinds of failure are found before anything is printed, so standard output must be
      // empty.
      EXPECT_TRUE(run.out.empty()) << run.out;
    }
  }
}

// The line of the named item in a listing, or "" when there is none.
std::string LineOf(const std::string& listing, const std::string& name) {
  std::string found;
  for (const std::string& line : TextLines(listing)) {
    // The colon and space belong to the searched text, so a name that merely begins like another
    // item's does not match.
    if (line.rfind(name + ": ", 0) == 0) {
      // Recorded without stopping, so the search goes on and the last matching line is returned.
      EXPECT_TRUE(found.empty()) << name << " is listed twice";
      found = line;
    }
  }
  return found;
}

TEST_F(CapsdbToolAdminTest, TheCompactListingHasOneLinePerItemWithinTheWidth) {
  const ToolRun run = Tool({"list", "Admin Model"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Options follow in model order after the current one. An option blocked by its own condition
  // gets the mark in front of its name.
  EXPECT_EQ(LineOf(run.out, "apaper"), "apaper: *plain !glossy heavy");
  // Here the constraint is on the item as a whole, so its options carry no marks and the line ends
  // with a note instead.
  EXPECT_EQ(LineOf(run.out, "afinish"), "afinish: *off on [constrained]");
  // A range has no options to list, so its limits are shown in brackets after the current value.
  EXPECT_EQ(LineOf(run.out, "acount"), "acount: *3 (1..9)");
  EXPECT_EQ(LineOf(run.out, "aunit"), "aunit: *absent present");
  // The current value comes first, whatever its place among the options.
  EXPECT_EQ(LineOf(Tool({"list", "Admin Model", "--set", "apaper=heavy"}).out, "apaper"),
            "apaper: *heavy plain !glossy");
  // No line lacks a current value, so the listing has no headings or continuation lines that a
  // script would have to skip.
  for (const std::string& line : TextLines(run.out)) {
    EXPECT_NE(line.find(": *"), std::string::npos) << line;
  }

  // The many options are cut to the width with a count of those left out.
  for (const char* columns : {"80", "50"}) {
    const ToolRun narrow = Tool({"list", "Admin Model"}, {"COLUMNS=" + std::string(columns)});
    const std::string many = LineOf(narrow.out, "amany");
    // The first two options take 31 characters. At 50 columns the third would need another 20 with
    // its space and end at 51, so the cut comes right after the second.
    EXPECT_EQ(many.rfind("amany: *first option_number_two", 0), 0u) << many;
    // The count of options left out is part of the line, so it must fit within the width too.
    EXPECT_LE(many.size(), std::stoul(columns)) << many;
    EXPECT_NE(many.find(" ... +"), std::string::npos) << many;
  }
  // The full line needs 147 characters, well below 300, so no option may be left out and no count
  // shown.
  const std::string whole = LineOf(Tool({"list", "Admin Model"}, {"COLUMNS=300"}).out, "amany");
  EXPECT_NE(whole.find("option_number_eight"), std::string::npos) << whole;
  EXPECT_EQ(whole.find("..."), std::string::npos) << whole;
}

TEST_F(CapsdbToolAdminTest, TheTableFollowsTheWidth) {
  // Finds the table row of an item by its indent of two spaces and the name followed by a space.
  // It answers an empty string when there is no such row.
  const auto row_of = [](const std::string& out, const std::string& name) {
    for (const std::string& line : TextLines(out)) {
      if (line.rfind("  " + name + " ", 0) == 0) return line;
    }
    return std::string();
  };
  const ToolRun narrow = Tool({"show", "Admin Model"}, {"COLUMNS=60"});
  const std::string row = row_of(narrow.out, "anote");
  EXPECT_LE(row.size(), 60u) << row;
  // This also guards the length check above it, which an empty row would pass.
  EXPECT_NE(row.find("~"), std::string::npos) << "a cut value is marked: " << row;

  const ToolRun wide = Tool({"show", "Admin Model"}, {"COLUMNS=200"});
  // With 200 columns the end of the long default is visible, so the cut seen before came from the
  // width and not from a fixed limit on the column.
  EXPECT_NE(row_of(wide.out, "anote").find("allowed to be wide"), std::string::npos) << wide.out;
  // This run sets no COLUMNS and its output is captured, so the fallback of 80 columns applies to
  // all lines and not just to the item rows.
  for (const std::string& line : TextLines(Tool({"show", "Admin Model"}).out)) {
    EXPECT_LE(line.size(), 80u) << "without a terminal or COLUMNS: " << line;
  }
}

// Goes from stores that cannot be used, which fail the run, through a single unreadable value,
// which is only a warning, to output that cannot be written.
TEST_F(CapsdbToolAdminTest, StoreAndOutputProblemsAreReportedAndFail) {
  const fs::path file = sandbox_.root() / "plain-file";
  WriteFileBytes(file, "x");
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // A plain file stands where a folder is needed. It is used both as the store itself and as the
  // parent of one, where creating a folder must fail whatever the user's rights are.
  const Case cases[] = {
      {{"show", "Admin Model", "--store", file.string()}, "not a folder"},
      {{"set", "Admin Model", "acount=4", "--store", (file / "sub").string()},
       "cannot create the data store"},
      {{"show", "Admin Model", "--rcf", policy_.string(), "--store", (file / "sub").string()},
       "cannot store the customisation document"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // Each case names its own store, so only the archive is added.
    arguments.insert(arguments.end(), {"--archive", archive_});
    const ToolRun run = sandbox_.Run(arguments);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }

  // A value the store cannot read is reported, and the run goes on without it.
  fs::create_directories(store_ / "UI_Customize");
  const ToolRun unreadable = Tool({"show", "Admin Model"});
  EXPECT_EQ(unreadable.status, 0) << unreadable.err;
  EXPECT_NE(unreadable.err.find("warning: cannot read " + (store_ / "UI_Customize").string()),
            std::string::npos)
      << unreadable.err;
  // The folder is empty and can be removed like a file. Left in place, it would cause the same
  // warning in the runs below.
  fs::remove(store_ / "UI_Customize");

  // A folder the user may not search; root may search any, so only others can see this.
  if (geteuid() != 0) {
    fs::create_directories(store_);
    fs::permissions(store_, fs::perms::none);
    const ToolRun locked = Tool({"show", "Admin Model"});
    // The rights are given back before the result is checked, so that the later runs and the
    // clean-up of the sandbox can enter the folder again.
    fs::permissions(store_, fs::perms::owner_all);
    EXPECT_NE(locked.err.find("cannot read the data store"), std::string::npos) << locked.err;
  }

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"show", "Admin Model"},
        std::vector<std::string>{"list", "Admin Model"}}) {
    // Writes to this device fail as if the disk were full. Output is often buffered, so the tool
    // sees the error only if it checks once everything has been flushed.
    const ToolRun full = Tool(arguments, {}, "/dev/full");
    EXPECT_EQ(full.status, 1) << arguments[0];
    EXPECT_NE(full.err.find("cannot write the output"), std::string::npos) << full.err;
  }
  // These two run without a store. They show that a failed write is reported by commands that do
  // not open a model as well.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"models", "--archive", archive_},
        std::vector<std::string>{"--help"}}) {
    const ToolRun full = sandbox_.Run(arguments, {}, "/dev/full");
    EXPECT_EQ(full.status, 1) << arguments[0];
    EXPECT_NE(full.err.find("cannot write the output"), std::string::npos) << full.err;
  }
}

// Problems with the surroundings, such as a missing archive, exit with 1; mistakes in the command
// line exit with 2.
TEST_F(CapsdbToolAdminTest, MessagesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  };
  const std::string missing = (sandbox_.root() / "missing.psz").string();
  // Without quotes the shell passes a model name of two words as two arguments. The expected hint
  // joins them again and keeps the rest of the command, so it can be copied as it stands.
  const Case cases[] = {
      {{"models", "--archive", missing}, 1, "the archive MISSING is missing"},
      {{"show", "Admin Model", "--archive", missing}, 1, "the archive MISSING is missing"},
      {{"show", "Admin", "Model"}, 2, "quoted, as in: capsdb show \"Admin Model\""},
      {{"item", "Admin", "Model", "acount"},
       2,
       "quoted, as in: capsdb item \"Admin Model\" acount"},
      {{"set", "Admin", "Model", "acount=4"},
       2,
       "quoted, as in: capsdb set \"Admin Model\" acount=4"},
      {{"update", "Admin Model"}, 2, "name one with --printer"},
      {{"set", "Admin Model"}, 2, "set needs NAME=VALUE"},
      {{"reset", "Admin Model"}, 2, "or --all"},
      {{"reset", "Admin Model", "acount", "--all"}, 2, "or --all"},
      {{"set", "Admin Model", "--set", "acount=4"}, 2, "not as edit options"},
      {{"show", "Admin Model", "--all"}, 2, "--all belongs to the reset command"},
  };
  for (const Case& c : cases) {
    // Only the arguments of the case are passed. The usage errors must therefore be reported with
    // no archive or store named at all.
    const ToolRun run = sandbox_.Run(c.arguments);
    std::string message = c.message;
    const size_t at = message.find("MISSING");
    // The word MISSING has seven letters and is swapped for the real path, so the whole sentence
    // can be compared. Messages without the word stay as they are.
    if (at != std::string::npos) message.replace(at, 7, missing);
    EXPECT_EQ(run.status, c.status) << message;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  }
}

// Completes the line (the tool's path is put first) with the completion script and answers the
// candidates, one per line.
const char kCompleteScript[] = R"(
source "$1"
COMP_LINE="$2"
COMP_POINT=${#COMP_LINE}
_capsdb
printf '%s\n' "${COMPREPLY[@]}"
)";

// Runs the real completion script in bash with the variables the shell would set, and the cursor
// at the end of the line.
TEST_F(CapsdbToolAdminTest, BashCompletionOffersCommandsModelsItemsAndChoices) {
  const std::string script = capsdb::testing::SourcePath("/tools/capsdb/capsdb.bash-completion");
  const std::string tool = capsdb::testing::ToolPath();
  // These options are part of the line being completed, so that models and items can be looked up
  // in the test archive and not in the default one.
  const std::string where = " --archive " + archive_ + " --store " + store_.string();
  struct Case {
    std::string line;
    std::vector<std::string> candidates;
  };
  // Model names contain spaces, so the cases cover an open double quote, an escaped space and
  // single quotes. After set an item is offered with its equals sign, ready for a value, while
  // reset takes the bare name.
  const Case cases[] = {
      {"re", {"reset"}},
      {"rcf", {"rcf", "rcf-remove"}},
      {"show --rc", {"--rcf"}},
      {"show" + where + " Adm", {"Admin Model", "Admin Model Two"}},
      {"show" + where + " \"Admin Model T", {"Admin Model Two"}},
      {"item" + where + " Admin\\ Model acou", {"acount"}},
      {"set \"Admin Model\"" + where + " ap", {"apaper="}},
      {"set 'Admin Model'" + where + " apaper=", {"plain", "glossy", "heavy"}},
      {"show 'Admin Model'" + where + " --set aunit=p", {"present"}},
      {"reset 'Admin Model'" + where + " afi", {"afinish"}},
      {"models" + where + " ", {}},
  };
  for (const Case& c : cases) {
    const ToolRun run = sandbox_.Bash(kCompleteScript, {script, tool + " " + c.line});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> candidates = TextLines(run.out);
    // With no candidates, printf still prints one empty line. Empty lines are dropped so that the
    // last case compares equal to an empty list.
    candidates.erase(std::remove(candidates.begin(), candidates.end(), ""), candidates.end());
    // The order counts as well: choices must come in the order of the model, as in plain, glossy,
    // heavy.
    EXPECT_EQ(candidates, c.candidates) << c.line << "\n" << run.err;
  }
}

// The words are taken from the help as the tool prints it, so a new command or option fails this
// test until the manual describes it.
TEST_F(CapsdbToolAdminTest, TheManualCoversEveryCommandAndOptionOfTheHelp) {
  const std::string manual = ReadFileBytes(capsdb::testing::SourcePath("/tools/capsdb/capsdb.1"));
  ASSERT_FALSE(manual.empty());
  const std::string help = sandbox_.Run({"--help"}).out;
  // Every "--option" of the help, and every command of its usage lines.
  std::vector<std::string> words;
  // Each search resumes just after the two dashes. For --set-many the end lies ten characters on,
  // and the single dash inside the name does not start another match.
  for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
    size_t end = at + 2;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for bytes outside ASCII.
    while (end < help.size() &&
           (std::isalnum(static_cast<unsigned char>(help[end])) || help[end] == '-')) {
      ++end;
    }
    // Two dashes with no name behind them are not an option and are skipped.
    if (end > at + 2) words.push_back(help.substr(at, end - at));
  }
  for (const std::string& line : TextLines(help)) {
    const size_t at = line.find("capsdb ");
    // Usage lines have the tool's name at index 7. A mention of it elsewhere in the text is at
    // another position, or is not found at all, and is passed over.
    if (at != 7) continue;  // the usage lines
    const std::string rest = line.substr(at + 7);
    // The command ends at the next space. When there is none, the rest of the line is taken.
    words.push_back(rest.substr(0, rest.find(' ')));
  }
  // If the layout of the help changed, the loops above could find almost nothing and the check
  // below would pass on an empty list. This limit prevents that.
  ASSERT_GT(words.size(), 20u) << help;
  for (std::string word : words) {
    // roff writes "-" as "\-".
    std::string escaped;
    // In the manual's source --set-many is written \-\-set\-many, so the word is brought into that
    // form before the search.
    for (char ch : word) escaped += ch == '-' ? std::string("\\-") : std::string(1, ch);
    EXPECT_NE(manual.find(escaped), std::string::npos) << word << " is not in the manual";
  }
  // The exit statuses of the help are the manual's.
  for (const char* status : {".B 0\nDone.", ".B 1\nFailure", ".B 2\nBad usage."}) {
    // The searched text includes the line break, so each status must be directly followed by its
    // meaning.
    EXPECT_NE(manual.find(status), std::string::npos) << status;
  }
  // Rendering is checked only where groff is installed; elsewhere the test ends with the text
  // checks.
  if (std::system("command -v groff >/dev/null 2>&1") == 0) {
    // Output is suppressed and all warnings are switched on, so whatever appears on standard error
    // is a complaint about the manual's markup.
    const ToolRun render = sandbox_.Bash("groff -man -Tutf8 -ww -z \"$1\"",
                                         {capsdb::testing::SourcePath("/tools/capsdb/capsdb.1")});
    EXPECT_EQ(render.status, 0);
    EXPECT_TRUE(render.err.empty()) << render.err;
  }
}

}  // namespace
}  // namespace capsdb
