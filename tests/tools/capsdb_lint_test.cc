// Runs "capsdb lint" as a description author would: one table of faults, each planted in an
// otherwise clean archive, with the diagnostic it must produce; the archive-level checks; the
// exit statuses; and the bundled samples, which must pass except for the checksum that is wrong
// on purpose.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capsdb/psd/description_checksum.h"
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

// Eight upper-case digits padded with zeros, so 0x12 becomes "00000012". The buffer holds exactly
// those eight and the terminating null, the longest text a 32-bit value can give.
std::string Hex(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

// The hash covers the whole text of the description, XML declaration and line breaks included.
// Pass the very string that goes into the archive: one changed byte gives a checksum that no
// longer belongs to it.
std::string ChecksumDocument(const std::string& model) {
  return "<psdhash version=\"1.0\"><key value=\"" + Hex(PsdHash(model)) + "\"/></psdhash>\n";
}

// Items every case starts from: a device option and two features, all clean. Lines 1-3 are the
// XML declaration, <psd> and <model>; the case's text starts on line 4.
const char kModelHead[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<psd version="1.0">
  <model id="Lint Model">
)";
// Follows the planted text and closes <model> and <psd>. Rows of kFaults lean on these items:
// conditions and references name lunit and lpaper, and one row defines lcopies a second time.
// Renaming an item or option here, or adding lines above lcopies, changes what those rows must
// expect.
const char kModelBase[] =
    R"(    <item name="lunit" category="option" type="pickone" default="absent" priority="10">
      <pickone name="absent"/>
      <pickone name="present"/>
    </item>
    <item name="lpaper" category="feature" type="pickone" default="@measure:a4,letter">
      <pickone name="a4"/>
      <pickone name="letter">
        <constraint><condition expression="lunit == absent"/></constraint>
      </pickone>
    </item>
    <item name="lcopies" category="feature" type="range" default="1">
      <range min="1" max="99" step="1" magnification="1"/>
    </item>
    <item name="lname" category="feature" type="string" default="">
      <string min="0" max="16" chartype="alphanumeric;0x2D" required="no"/>
    </item>
    <item name="lcolour" category="attribute" default="yes"/>
  </model>
</psd>
)";
// Depends on kModelBase in two places: the inneritem entry needs an lpaper in the model, and the
// constraint of lshade reads lunit. An inneritem entry with no counterpart in the model is
// reported as missing-item, so the clean case would no longer be clean.
const char kInner[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<innerpsd>
  <item name="lpaper" inneritem="yes" priority="20"/>
  <item name="lshade" category="feature" type="pickone" default="light">
    <pickone name="light"/>
    <pickone name="dark"><constraint><condition expression="lunit != present"/></constraint></pickone>
  </item>
</innerpsd>
)";

// Puts the planted text before the base items. It must end in a newline, or the first base item
// would share its last line and later line numbers would be off by one. Coming first also means
// that a planted item with a base item's name is the earlier definition, and the base item is the
// one reported as the duplicate.
std::string ModelWith(const std::string& items) {
  return std::string(kModelHead) + items + kModelBase;
}

// Runs the real tool as a separate program on archives written into a sandbox directory.
// GoogleTest builds a new fixture for each test, so each has its own sandbox object, while several
// runs within one test share its directory.
class CapsdbLintTest : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so a tool that was not built gives
  // one clear message rather than a string of failed runs. The sandbox root is checked before any
  // path is built from it.
  void SetUp() override {
    const std::string tool = capsdb::testing::ToolPath();
    ASSERT_TRUE(fs::is_regular_file(tool)) << tool << " is missing: build the capsdb target";
    ASSERT_FALSE(sandbox_.root().empty());
    root_ = sandbox_.root();
  }

  RunResult Run(const std::vector<std::string>& arguments) { return sandbox_.Run(arguments); }

  // The path is the same on each call, so a second archive in a test replaces the first. The write
  // is checked with EXPECT because ASSERT needs a function returning void; after a failure the
  // path is still returned and the test goes on.
  std::string Archive(const std::vector<capsdb::testing::ZipEntry>& entries) {
    const std::string path = (root_ / "lint.psz").string();
    EXPECT_TRUE(capsdb::testing::WriteZip(path, entries));
    return path;
  }

  // The archive of one model entry with its correct checksum and the inner document.
  std::string ModelArchive(const std::string& model, const std::string& inner = kInner) {
    // The checksum is computed from the model text with its planted fault already in it, so it
    // stays right and adds no diagnostic of its own to a case.
    return Archive(
        {{"InnerData.psd", inner}, {"lint.chk", ChecksumDocument(model)}, {"lint.psd", model}});
  }

  // Hands back the parsed report and puts the exit status in *status, which must not be null. The
  // tests expect 0 for clean or notes only, 3 when warnings are the worst, 4 with an error, 1 for
  // unreadable input and 2 for bad usage.
  Json::Value Lint(const std::string& archive, int* status) {
    const RunResult result = Run({"lint", archive, "--json"});
    *status = result.status;
    return ParseJson(result.out);
  }

  ToolSandbox sandbox_;
  fs::path root_;
};

// Turns a report into text for failure messages, one diagnostic per line, such as "lint.psd:4
// error [item-type] ...". A diagnostic without a line number shows "-" in its place.
std::string Describe(const Json::Value& diagnostics) {
  std::string text;
  for (const Json::Value& d : diagnostics) {
    text += d["entry"].asString() + ":" + (d["line"].isNull() ? "-" : d["line"].asString()) + " " +
            d["severity"].asString() + " [" + d["check"].asString() + "] " +
            d["message"].asString() + "\n";
  }
  return text;
}

// The first diagnostic of that check whose message holds the phrase.
const Json::Value* FindDiagnostic(const Json::Value& diagnostics, const std::string& check,
                                  const std::string& phrase = "") {
  // The result points into the array passed in, so the report must outlive it and must not be
  // reassigned while it is in use. With the default empty phrase the check name alone decides,
  // because find("") succeeds in any message.
  for (const Json::Value& d : diagnostics) {
    if (d["check"].asString() == check &&
        d["message"].asString().find(phrase) != std::string::npos) {
      return &d;
    }
  }
  return nullptr;
}

// The control for the fault table: the base model and inner document alone must give no
// diagnostics, not even a note, so that a finding elsewhere can be put down to what was planted.
TEST_F(CapsdbLintTest, CleanArchivePassesWithStatusZero) {
  int status = -1;
  const Json::Value root = Lint(ModelArchive(ModelWith("")), &status);
  EXPECT_EQ(status, 0) << Describe(root["diagnostics"]);
  EXPECT_EQ(root["status"].asString(), "clean");
  EXPECT_EQ(root["diagnostics"].size(), 0u) << Describe(root["diagnostics"]);

  // Reads the archive that ModelArchive left at the fixed path, this time without --json. The
  // comparison is exact, so a clean run may print nothing besides that one word.
  const RunResult text = Run({"lint", (root_ / "lint.psz").string()});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "clean\n");
}

// One planted fault and the diagnostic it must cause. The phrase tells apart faults that share a
// check, as "does not compile" and "never holds" do under "expression".
struct FaultCase {
  const char* what;
  const char* items;  // inserted into the model from line 4 on
  const char* check;
  const char* severity;
  int line;            // line of the diagnostic in lint.psd
  const char* phrase;  // part of the message
};

const FaultCase kFaults[] = {
    {"tag mismatch",
     "    <item name=\"x\" type=\"pickone\" default=\"a\"><pickone name=\"a\">\n"
     "    </item>\n",
     "xml", "error", 5, "mismatch"},
    {"misspelt attribute",
     "    <item name=\"lx\" category=\"feature\" type=\"range\" default=\"2\" defualt=\"1\">\n"
     "      <range min=\"1\" max=\"9\" step=\"1\" magnification=\"1\"/></item>\n",
     "unknown-attribute", "error", 4, "defualt"},
    {"misspelt element",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"a\">\n"
     "      <pickone name=\"a\"/>\n      <constraints/>\n    </item>\n",
     "unknown-element", "error", 6, "constraints"},
    {"integer that is not one",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"a\" "
     "priority=\"high\">\n"
     "      <pickone name=\"a\"/></item>\n",
     "schema", "error", 4, "high"},
    {"misspelt type",
     "    <item name=\"lx\" category=\"feature\" type=\"pickon\" default=\"a\">\n"
     "      <pickone name=\"a\"/></item>\n",
     "item-type", "error", 4, "\"pickon\" does not exist"},
    {"default from a reference that needs the model",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"@refitem:lpaper\">\n"
     "      <pickone name=\"a4\"/></item>\n",
     "default-expands-to-nothing", "error", 4, "@refitem:lpaper"},
    {"measure default without an inch value",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"@measure:a4\">\n"
     "      <pickone name=\"a4\"/></item>\n",
     "default-expands-to-nothing", "error", 4, "inch"},
    {"default outside the options",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"a3\">\n"
     "      <pickone name=\"a4\"/></item>\n",
     "default-names-no-option", "error", 4, "\"a3\""},
    {"item defined twice",
     "    <item name=\"lcopies\" category=\"feature\" type=\"range\" default=\"1\">\n"
     "      <range min=\"1\" max=\"9\" step=\"1\" magnification=\"1\"/></item>\n",
     "duplicate-item", "error", 16, "\"lcopies\""},
    {"option defined twice",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"a\">\n"
     "      <pickone name=\"a\"/>\n      <pickone name=\"a\"/></item>\n",
     "duplicate-option", "error", 6, "\"a\""},
    {"condition on a missing item",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"a\">\n"
     "      <constraint fixvalue=\"a\"><condition expression=\"lfinisher == on\"/></constraint>\n"
     "      <pickone name=\"a\"/></item>\n",
     "missing-item", "warning", 5, "\"lfinisher\""},
    {"condition on a missing value",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"a\">\n"
     "      <pickone name=\"a\"/>\n"
     "      <pickone name=\"b\"><constraint><condition expression=\"lunit == installed\"/>"
     "</constraint></pickone></item>\n",
     "missing-value", "warning", 6, "\"installed\""},
    {"expression that does not compile",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"a\">\n"
     "      <pickone name=\"a\"/>\n"
     "      <pickone name=\"b\"><constraint><condition expression=\"lunit ==present\"/>"
     "</constraint></pickone></item>\n",
     "expression", "error", 6, "does not compile"},
    {"operator that never holds",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"a\">\n"
     "      <pickone name=\"a\"/>\n"
     "      <pickone name=\"b\"><constraint><condition expression=\"lunit = present\"/>"
     "</constraint></pickone></item>\n",
     "expression", "error", 6, "never holds"},
    {"fixed value from a missing item",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"a\">\n"
     "      <pickone name=\"a\"/>\n"
     "      <constraint fixvalue=\"@refitem:lnothing\"/></item>\n",
     "reference-expands-to-nothing", "error", 6, "\"lnothing\""},
    {"element reference to a missing option",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"a\">\n"
     "      <pickone name=\"a\"/>\n"
     "      <constraint fixvalue=\"a\"><condition "
     "expression=\"@base_pickoneelement:lpaper,a5 == a4\"/></constraint></item>\n",
     "reference-expands-to-nothing", "error", 6, "no option \"a5\""},
    {"reference keyword that does not exist",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"a\">\n"
     "      <pickone name=\"a\"/>\n"
     "      <constraint fixvalue=\"a\"><condition expression=\"@alltrays == a\"/></constraint>"
     "</item>\n",
     "unknown-reference", "error", 6, "@alltrays"},
    {"default with an \"@\" but no reference keyword",
     "    <item name=\"lx\" category=\"attribute\" default=\"print@office\"/>\n",
     "unknown-reference", "warning", 4, "taken literally"},
    {"item reference to items the model lacks",
     "    <item name=\"lx\" category=\"feature\" type=\"pickone\" default=\"a\">\n"
     "      <pickone name=\"a\"/>\n"
     "      <constraint fixvalue=\"a\"><condition expression=\"@all_inputtray == manual\"/>"
     "</constraint></item>\n",
     "reference-expands-to-nothing", "error", 6, "standardpages_inputtray"},
    {"string limits that contradict",
     "    <item name=\"lx\" category=\"feature\" type=\"string\" default=\"\">\n"
     "      <string min=\"8\" max=\"2\" chartype=\"numeric\"/></item>\n",
     "string-limit", "error", 5, "greater than max 2"},
    {"string limit without a chartype",
     "    <item name=\"lx\" category=\"feature\" type=\"string\" default=\"\">\n"
     "      <string min=\"0\" max=\"8\"/></item>\n",
     "string-limit", "error", 5, "every value is refused"},
    {"range whose limits contradict",
     "    <item name=\"lx\" category=\"feature\" type=\"range\" default=\"5\">\n"
     "      <range min=\"10\" max=\"1\" step=\"1\" magnification=\"1\"/></item>\n",
     "range-contradiction", "error", 5, "greater than max 1"},
    {"range default outside the range",
     "    <item name=\"lx\" category=\"feature\" type=\"range\" default=\"0\">\n"
     "      <range min=\"1\" max=\"9\" step=\"1\" magnification=\"1\"/></item>\n",
     "range-contradiction", "error", 4, "from 1 to 9"},
    {"range item without its range",
     "    <item name=\"lx\" category=\"feature\" type=\"range\" default=\"1\"/>\n", "range-missing",
     "error", 4, "not created"},
    {"children of an attribute item",
     "    <item name=\"lx\" category=\"attribute\" default=\"1\">\n"
     "      <pickone name=\"1\"/></item>\n",
     "ignored-element", "warning", 5, "not read"},
};

// Each row gets its own archive and its own run of the tool. Further diagnostics are tolerated as
// long as the expected one is there and the exit status fits its severity.
TEST_F(CapsdbLintTest, EachFaultIsReportedWithItsCheckSeverityAndLine) {
  for (const FaultCase& fault : kFaults) {
    SCOPED_TRACE(fault.what);
    int status = -1;
    const Json::Value root = Lint(ModelArchive(ModelWith(fault.items)), &status);
    const Json::Value& diagnostics = root["diagnostics"];
    const Json::Value* found = FindDiagnostic(diagnostics, fault.check, fault.phrase);
    // Fatal because the lines below dereference the pointer. It ends the whole test, so rows after
    // a missing diagnostic are not tried, whereas the EXPECT checks let the loop go on.
    ASSERT_NE(found, nullptr) << Describe(diagnostics);
    EXPECT_EQ((*found)["entry"].asString(), "lint.psd");
    EXPECT_EQ((*found)["severity"].asString(), fault.severity) << Describe(diagnostics);
    EXPECT_EQ((*found)["line"].asInt(), fault.line) << Describe(diagnostics);
    // The status follows the worst finding, so an extra error in a row that expects a warning
    // shows up here as 4 in place of 3.
    EXPECT_EQ(status, std::string(fault.severity) == "error" ? 4 : 3) << Describe(diagnostics);
  }
}

// Covers a checksum that disagrees with its description and one that is absent. In both cases the
// message must contain the computed value, so an author can copy it from there.
TEST_F(CapsdbLintTest, ChecksumEntriesAreCheckedAndTheRightValueNamed) {
  const std::string model = ModelWith("");
  const std::string sum = Hex(PsdHash(model));
  int status = -1;
  Json::Value root = Lint(Archive({{"InnerData.psd", kInner},
                                   {"lint.chk",
                                    "<psdhash version=\"1.0\">\n<key value=\"0x12\"/>"
                                    "\n</psdhash>\n"},
                                   {"lint.psd", model}}),
                          &status);
  const Json::Value* wrong = FindDiagnostic(root["diagnostics"], "checksum-wrong");
  ASSERT_NE(wrong, nullptr) << Describe(root["diagnostics"]);
  EXPECT_EQ((*wrong)["entry"].asString(), "lint.chk");
  EXPECT_EQ((*wrong)["line"].asInt(), 2);
  // Looks for the complete element, not just the digits, with the value in the eight-digit form
  // that Hex produces.
  EXPECT_NE((*wrong)["message"].asString().find("<key value=\"" + sum + "\"/>"), std::string::npos);
  EXPECT_EQ(status, 4);

  // A missing checksum is legitimate (the model then loads as changed): a note, status 0.
  root = Lint(Archive({{"InnerData.psd", kInner}, {"lint.psd", model}}), &status);
  // Assigning root replaced the report that wrong pointed into, so this search starts afresh and
  // the old pointer must not be used below.
  const Json::Value* missing = FindDiagnostic(root["diagnostics"], "checksum-missing");
  ASSERT_NE(missing, nullptr) << Describe(root["diagnostics"]);
  EXPECT_EQ((*missing)["severity"].asString(), "note");
  EXPECT_NE((*missing)["message"].asString().find(sum), std::string::npos);
  EXPECT_EQ(status, 0);
}

// Faults that show only when entries are compared with each other. One archive holds them all, so
// each lookup goes by check name and then confirms the entry it was blamed on.
TEST_F(CapsdbLintTest, ArchiveLevelFaultsAreReported) {
  const std::string model = ModelWith("");
  const std::string again =
      "<psd version=\"1.1\">\n  <model id=\"Other\"/>\n  <model id=\"Lint Model\"/>\n</psd>\n";
  int status = -1;
  // a and b carry right checksums, so they add no checksum fault. c.chk has no c.psd beside it,
  // d.psd declares version 1.2, and notes.txt is neither kind of entry and earns only a note.
  Json::Value root =
      Lint(Archive({{"InnerData.psd", kInner},
                    {"a.chk", ChecksumDocument(model)},
                    {"a.psd", model},
                    {"b.chk", ChecksumDocument(again)},
                    {"b.psd", again},
                    {"c.chk", "<psdhash version=\"1.0\"><key value=\"1\"/></psdhash>"},
                    {"d.psd", "<psd version=\"1.2\"><model id=\"New\"/></psd>"},
                    {"notes.txt", "not XML"}}),
           &status);
  const Json::Value& diagnostics = root["diagnostics"];
  const Json::Value* twice = FindDiagnostic(diagnostics, "model-in-two-entries");
  ASSERT_NE(twice, nullptr) << Describe(diagnostics);
  EXPECT_EQ((*twice)["entry"].asString(), "b.psd");
  EXPECT_EQ((*twice)["line"].asInt(), 3);
  const Json::Value* orphan = FindDiagnostic(diagnostics, "checksum-orphan");
  ASSERT_NE(orphan, nullptr) << Describe(diagnostics);
  EXPECT_EQ((*orphan)["entry"].asString(), "c.chk");
  const Json::Value* version = FindDiagnostic(diagnostics, "not-a-description", "1.0 or 1.1");
  ASSERT_NE(version, nullptr) << Describe(diagnostics);
  EXPECT_EQ((*version)["entry"].asString(), "d.psd");
  const Json::Value* ignored = FindDiagnostic(diagnostics, "ignored-entry");
  ASSERT_NE(ignored, nullptr) << Describe(diagnostics);
  EXPECT_EQ((*ignored)["entry"].asString(), "notes.txt");
  EXPECT_EQ((*ignored)["severity"].asString(), "note");
  EXPECT_EQ(status, 4);

  // Without the inner document no model loads at all.
  root = Lint(Archive({{"lint.chk", ChecksumDocument(model)}, {"lint.psd", model}}), &status);
  const Json::Value* inner = FindDiagnostic(root["diagnostics"], "no-inner");
  ASSERT_NE(inner, nullptr) << Describe(root["diagnostics"]);
  EXPECT_EQ((*inner)["severity"].asString(), "error");
  // No entry can be blamed for one that is absent, so the entry field holds the path of the
  // archive itself.
  EXPECT_EQ((*inner)["entry"].asString(), (root_ / "lint.psz").string());
}

// Checks the inner document against the model: an inner item that counts on a model item, and one
// that the model defines as well.
TEST_F(CapsdbLintTest, InnerDocumentIsCheckedAgainstEveryModel) {
  const std::string inner = R"(<?xml version="1.0" encoding="UTF-8"?>
<innerpsd>
  <item name="lghost" inneritem="yes" priority="5"/>
  <item name="lpaper" category="feature" type="pickone" default="a4"><pickone name="a4"/></item>
</innerpsd>
)";
  int status = -1;
  const Json::Value root = Lint(ModelArchive(ModelWith(""), inner), &status);
  const Json::Value& diagnostics = root["diagnostics"];
  const Json::Value* ghost = FindDiagnostic(diagnostics, "missing-item");
  ASSERT_NE(ghost, nullptr) << Describe(diagnostics);
  EXPECT_EQ((*ghost)["entry"].asString(), "InnerData.psd");
  EXPECT_EQ((*ghost)["line"].asInt(), 3);
  const Json::Value* shadowed = FindDiagnostic(diagnostics, "shadowed-item");
  ASSERT_NE(shadowed, nullptr) << Describe(diagnostics);
  EXPECT_EQ((*shadowed)["line"].asInt(), 4);
  // Both findings are warnings. A 4 here would mean that one was raised to an error or that
  // something else in the inner document is wrong.
  EXPECT_EQ(status, 3);
}

// Lints a loose description file in place of an archive, and reads the plain text report, where
// places are given as full paths and not as entry names.
TEST_F(CapsdbLintTest, FilesAreCheckedWithTheirNeighboursAndInTextForm) {
  const fs::path folder = root_ / "src";
  fs::create_directories(folder);
  const std::string model = ModelWith("    <item name=\"lx\" type=\"table\"/>\n");
  // Binary mode keeps line ends as they are on platforms that would translate them, so the bytes
  // match the string. Each temporary stream is closed at the end of its statement, hence the files
  // are complete before the tool starts.
  std::ofstream(folder / "lint.psd", std::ios::binary) << model;
  std::ofstream(folder / "InnerData.psd", std::ios::binary) << kInner;
  std::ofstream(folder / "lint.chk", std::ios::binary) << "<psdhash version=\"1.0\">\n"
                                                       << "<key value=\"0\"/></psdhash>\n";
  const std::string path = (folder / "lint.psd").string();
  const RunResult result = Run({"lint", path});
  EXPECT_EQ(result.status, 4) << result.out << result.err;
  EXPECT_NE(result.out.find(path + ":4: error: item type \"table\" does not exist"),
            std::string::npos)
      << result.out;
  // The checksum beside the file belongs to it.
  EXPECT_NE(result.out.find((folder / "lint.chk").string() + ":2: error: holds 00000000"),
            std::string::npos)
      << result.out;
  // The item type and the stale checksum make two errors. The exact totals also rule out further
  // findings that the two searches above would miss.
  EXPECT_NE(result.out.find("2 errors, 0 warnings, 0 notes\n"), std::string::npos) << result.out;
}

// Status 1 is for input that cannot be read, whether archive or single file; status 2 is for a
// command line that lint does not accept.
TEST_F(CapsdbLintTest, UnreadableInputAndBadUsageHaveTheirOwnStatus) {
  EXPECT_EQ(Run({"lint", (root_ / "missing.psz").string()}).status, 1);
  EXPECT_EQ(Run({"lint", (root_ / "missing.psd").string()}).status, 1);
  EXPECT_EQ(Run({"lint"}).status, 2);
  // The test creates neither of these files, yet 2 is expected and not 1: the arguments are judged
  // before the tool tries to open anything.
  EXPECT_EQ(Run({"lint", "a.psz", "b.psd"}).status, 2);
  EXPECT_EQ(Run({"lint", "a.psz", "--store", "x"}).status, 2);
}

TEST_F(CapsdbLintTest, BundledSamplesPassExceptTheStaleChecksum) {
  const fs::path samples = fs::path(capsdb::testing::SourcePath("")) / "samples" / "psd";
  // The expected checksum is computed from the source file, so the archive has to hold the same
  // bytes. The check for empty content keeps a file that could not be read from being hashed as if
  // it were the sample.
  const std::string pebbet = ReadFileBytes(samples / "zorel_pebbet_c210.psd");
  ASSERT_FALSE(pebbet.empty());
  int status = -1;
  const Json::Value root = Lint(capsdb::testing::BinaryPath("/lib/libvomelqcd.psz"), &status);
  const Json::Value& diagnostics = root["diagnostics"];
  // Exactly one error is allowed, so the checksum-wrong diagnostic found below has to be that one
  // if it is an error.
  ASSERT_EQ(root["errors"].asInt(), 1) << Describe(diagnostics);
  EXPECT_EQ(root["warnings"].asInt(), 0) << Describe(diagnostics);
  const Json::Value* wrong = FindDiagnostic(diagnostics, "checksum-wrong");
  ASSERT_NE(wrong, nullptr) << Describe(diagnostics);
  EXPECT_EQ((*wrong)["entry"].asString(), "zorel_pebbet_c210.chk");
  EXPECT_NE((*wrong)["message"].asString().find("<key value=\"" + Hex(PsdHash(pebbet)) + "\"/>"),
            std::string::npos)
      << Describe(diagnostics);
  // The generic model ships without a checksum on purpose; that is only noted.
  for (const Json::Value& d : diagnostics) {
    // Comparing addresses works because FindDiagnostic returned a pointer to an element of this
    // same array. A copy of the report would make the loop fail on the error it is meant to skip.
    if (&d == wrong) continue;
    EXPECT_EQ(d["severity"].asString(), "note") << Describe(diagnostics);
    EXPECT_EQ(d["entry"].asString(), "zorel_printer.psd") << Describe(diagnostics);
  }
  EXPECT_EQ(status, 4);

  // Each source file on its own, as an editor would check it: schema and checks pass (their
  // checksums are made at build time, so only notes about them may appear).
  for (const char* file :
       {"InnerData.psd", "zorel_printer.psd", "zorel_quillet_m4.psd", "zorel_tellumo_c3560.psd"}) {
    // Status 0 admits notes but neither warnings nor errors, so a new warning in one of these
    // samples fails the test and prints its report.
    const RunResult result = Run({"lint", (samples / file).string()});
    EXPECT_EQ(result.status, 0) << file << "\n" << result.out;
  }
}

}  // namespace
}  // namespace capsdb
