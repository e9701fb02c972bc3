// Imports small PPD texts written here: how options, defaults and every form of constraint map
// onto pick-one items and option constraints, what the report lists, and, end to end, that the
// archive "capsdb import-ppd" writes loads cleanly and disables what CUPS reports conflicting.
#include "ppd_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "support/tool_runner.h"

namespace capsdb::ppd {
namespace {

namespace fs = std::filesystem;
using capsdb::testing::ToolRun;
using capsdb::testing::ToolSandbox;

// A small but complete PPD: a device option, a page size with a custom size, a duplex option,
// a Boolean and a media option without a "none" choice. Each case appends its own lines.
constexpr char kPpdHead[] = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "SAMPLE.PPD"
*Manufacturer: "Sample"
*Product: "(Sample)"
*ModelName: "Sample Model"
*ShortNickName: "Sample Model"
*NickName: "Sample Model"
*PSVersion: "(3010.000) 0"
*OpenGroup: InstallableOptions/Installed Options
*OpenUI *Unit/Finishing Unit: PickOne
*DefaultUnit: None
*Unit None/Not Installed: ""
*Unit Yes/Installed: ""
*CloseUI: *Unit
*CloseGroup: InstallableOptions
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: ""
*PageSize Letter/Letter: ""
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*DefaultPageRegion: A4
*PageRegion A4/A4: ""
*PageRegion Letter/Letter: ""
*CloseUI: *PageRegion
*VariablePaperSize: True
*CustomPageSize True: ""
*ParamCustomPageSize Width: 1 points 72 612
*ParamCustomPageSize Height: 2 points 72 1008
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
*OpenUI *Duplex/Two-Sided: PickOne
*DefaultDuplex: None
*Duplex None/Off: ""
*Duplex DuplexNoTumble/Long Edge: ""
*CloseUI: *Duplex
*OpenUI *Bool/Toner Saving: Boolean
*DefaultBool: False
*Bool True/On: ""
*Bool False/Off: ""
*CloseUI: *Bool
*OpenUI *Media/Media Type: PickOne
*DefaultMedia: Plain
*Media Plain/Plain Paper: ""
*Media Thick/Thick Paper: ""
*CloseUI: *Media
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
*PaperDimension Letter: "612 792"
)PPD";

// Each test gets a folder of its own: googletest builds the fixture anew for every test, so the
// constructor makes the folder and the destructor removes it with all that was written. The
// process id in the name keeps test processes that run at the same time apart.
class PpdImport : public ::testing::Test {
 protected:
  PpdImport() : folder_(fs::temp_directory_path() / ("ppd-import-" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
  }
  ~PpdImport() override { fs::remove_all(folder_); }

  // Returns the full path, since both the importer and the command line tools are given files by
  // path. A test that writes the same name more than once must finish with one text before it
  // writes the next.
  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    capsdb::testing::WriteFileBytes(path, text);
    return path;
  }

  // Imports the common head with the case's lines added at its end, so constraints come after the
  // options they name. When the import fails, the test is marked failed with the importer's
  // message, and an empty model is returned so that the caller can go on.
  ImportedModel Import(const std::string& extra) {
    std::string error;
    std::optional<ImportedModel> model =
        ImportPpdFile(Write("sample.ppd", kPpdHead + extra).string(), &error);
    EXPECT_TRUE(model) << error;
    return model ? *model : ImportedModel();
  }

  fs::path folder_;
};

// Option=Choice -> its constraints, each as the sorted set of its condition expressions.
using ConstraintMap = std::map<std::string, std::set<std::set<std::string>>>;

// Flattens a model into a form that compares in one step. A choice without constraints gets no
// key, so an empty map means that nothing in the model is constrained. Sets drop order and
// repeats: neither the order of the conditions nor that of the constraints matters, and the same
// constraint found twice on a choice counts as one here.
ConstraintMap Constraints(const ImportedModel& model) {
  ConstraintMap map;
  for (const ImportedOption& option : model.options) {
    for (const ImportedChoice& choice : option.choices) {
      for (const auto& constraint : choice.constraints) {
        std::set<std::string> conditions;
        for (const ImportedCondition& condition : constraint) {
          conditions.insert(condition.Expression());
        }
        map[option.keyword + "=" + choice.keyword].insert(conditions);
      }
    }
  }
  return map;
}

// Imports the head alone, so that what is checked here comes from the options themselves and not
// from a constraint.
TEST_F(PpdImport, OptionsBecomePickOneItemsInPpdOrderWithTheirDefaultsAndGroups) {
  const ImportedModel model = Import("");
  EXPECT_EQ(model.model_id, "Sample Model");
  std::vector<std::string> names;
  for (const ImportedOption& option : model.options) names.push_back(option.name);
  // PageRegion is folded into PageSize, as CUPS marks them together.
  EXPECT_EQ(names, (std::vector<std::string>{"Unit", "PageSize", "Duplex", "Bool", "Media"}));
  // Priorities must rise strictly, which keeps the PPD's order even where a reader sorts the items
  // by priority. Equal values would leave that order open.
  for (size_t i = 1; i < model.options.size(); ++i) {
    EXPECT_LT(model.options[i - 1].priority, model.options[i].priority);
  }
  const ImportedOption* unit = model.FindOption("Unit");
  ASSERT_NE(unit, nullptr);
  // The category follows the PPD's group: Unit stands inside InstallableOptions and becomes an
  // "option", while Duplex stands outside any group and becomes a "feature".
  EXPECT_EQ(unit->category, "option");
  EXPECT_EQ(unit->text, "Finishing Unit");
  EXPECT_EQ(model.FindOption("Duplex")->category, "feature");
  EXPECT_EQ(model.FindOption("Duplex")->default_name, "None");
  const ImportedOption* toner = model.FindOption("Bool");
  // A Boolean becomes an ordinary item with two choices, in the order the PPD lists them and with
  // the PPD's own texts. Its default is kept as a keyword, not as a position.
  ASSERT_EQ(toner->choices.size(), 2u);
  EXPECT_EQ(toner->choices[0].keyword, "True");
  EXPECT_EQ(toner->choices[0].text, "On");
  EXPECT_EQ(toner->default_name, "False");
  // The custom page size has no place in a pick-one item: reported, not imported.
  const ImportedOption* size = model.FindOption("PageSize");
  EXPECT_EQ(size->FindChoice("Custom"), nullptr);
  // The custom size counts once, although the head spreads it over CustomPageSize and five
  // parameter lines. at() throws when the kind was not reported at all, so a missing entry fails
  // the test too.
  EXPECT_EQ(model.report.counts.at(kNotMappedCustom), 1);
  EXPECT_TRUE(Constraints(model).empty());
}

// One run of the constraint test: the lines added to the head, the whole constraint map they must
// give, and the report entry for a constraint that is left out.
struct ConstraintCase {
  const char* title;
  const char* lines;
  ConstraintMap expected;
  const char* reported;  // report kind that must count one, or null
};

// A constraint over n options turns into one constraint on each member, whose conditions are the n
// - 1 others. For the set of Duplex, Media and Unit, Media=Thick gets the two conditions "Duplex
// == DuplexNoTumble" and "Unit == Yes", which must both hold before Thick is disabled.
TEST_F(PpdImport, ConstraintsDisableEachMemberWhileTheOthersHold) {
  // An omitted choice works in two ways. As the disabled side it spreads over the choices it
  // covers: "*Duplex *Media Thick" constrains DuplexNoTumble but not None. As a condition it
  // becomes an inequality, "Duplex != None". Media has no none choice, so its condition compares
  // with an empty name, "Media != ", which holds for Plain and Thick alike, and both of them are
  // constrained in turn.
  const std::vector<ConstraintCase> cases = {
      {"a pair, written in both directions, gives one constraint each way",
       "*UIConstraints: *Duplex DuplexNoTumble *Media Thick\n"
       "*UIConstraints: *Media Thick *Duplex DuplexNoTumble\n",
       {{"Duplex=DuplexNoTumble", {{"Media == Thick"}}},
        {"Media=Thick", {{"Duplex == DuplexNoTumble"}}}},
       nullptr},
      {"an omitted choice holds for every choice but None, Off and False",
       "*UIConstraints: *Duplex *Media Thick\n",
       {{"Duplex=DuplexNoTumble", {{"Media == Thick"}}}, {"Media=Thick", {{"Duplex != None"}}}},
       nullptr},
      {"a Boolean without a choice holds while it is True",
       "*UIConstraints: *Media Thick *Bool\n",
       {{"Media=Thick", {{"Bool != False"}}}, {"Bool=True", {{"Media == Thick"}}}},
       nullptr},
      {"an omitted choice of an option without a none choice holds for all of them",
       "*UIConstraints: *Media *Duplex DuplexNoTumble\n",
       {{"Duplex=DuplexNoTumble", {{"Media != "}}},
        {"Media=Plain", {{"Duplex == DuplexNoTumble"}}},
        {"Media=Thick", {{"Duplex == DuplexNoTumble"}}}},
       nullptr},
      {"a set of three disables each member while the two others hold",
       "*cupsUIConstraints finish: \"*Duplex DuplexNoTumble *Media Thick *Unit Yes\"\n",
       {{"Duplex=DuplexNoTumble", {{"Media == Thick", "Unit == Yes"}}},
        {"Media=Thick", {{"Duplex == DuplexNoTumble", "Unit == Yes"}}},
        {"Unit=Yes", {{"Duplex == DuplexNoTumble", "Media == Thick"}}}},
       nullptr},
      {"options and choices are looked up without regard to case, as CUPS does",
       "*UIConstraints: *media thick *duplex duplexnotumble\n",
       {{"Duplex=DuplexNoTumble", {{"Media == Thick"}}},
        {"Media=Thick", {{"Duplex == DuplexNoTumble"}}}},
       nullptr},
      {"PageRegion constraints apply to the page size",
       "*UIConstraints: *PageRegion Letter *Media Thick\n",
       {{"PageSize=Letter", {{"Media == Thick"}}}, {"Media=Thick", {{"PageSize == Letter"}}}},
       nullptr},
      {"a missing option never holds",
       "*UIConstraints: *Stapler On *Media Thick\n",
       {},
       kConstraintMissing},
      {"a missing choice never holds",
       "*UIConstraints: *Duplex Tumble *Media Thick\n",
       {},
       kConstraintMissing},
      {"one option twice never holds",
       "*UIConstraints: *Media Thick *Media Plain\n",
       {},
       kConstraintSelf},
      {"the custom page size was not imported",
       "*UIConstraints: *PageSize Custom *Duplex DuplexNoTumble\n",
       {},
       kConstraintUnmapped},
  };
  for (const ConstraintCase& c : cases) {
    SCOPED_TRACE(c.title);
    const ImportedModel model = Import(c.lines);
    // The whole map is compared, so a constraint on a choice that the case does not list fails as
    // well.
    EXPECT_EQ(Constraints(model), c.expected);
    // A constraint that can't be imported must leave exactly one entry of its kind in the report.
    // The count is asserted first because at() would throw on a kind that is absent.
    if (c.reported) {
      ASSERT_EQ(model.report.counts.count(c.reported), 1u);
      EXPECT_EQ(model.report.counts.at(c.reported), 1);
    } else {
      // Only a lower bound, as the first case writes two lines for what comes out as one pair of
      // constraints.
      EXPECT_GE(model.constraint_sets, 1);
    }
  }
}

// Covers the two ways a name is changed: choice names have single bytes escaped, and item names
// get a prefix when they clash with a name the library uses itself.
TEST_F(PpdImport, NamesTheLibraryCannotHoldAreEscapedReversibly) {
  EXPECT_EQ(DescriptionName("Letter.Fullbleed"), "Letter.Fullbleed");
  // Each escaped byte becomes a percent sign and two hexadecimal digits: the quote is 27, the at
  // sign 40. The percent sign is escaped too, as 25, or an escape could not be told from the same
  // characters in the PPD and the change could not be undone.
  EXPECT_EQ(DescriptionName("It's@50%"), "It%27s%4050%25");
  // Bytes beyond ASCII are escaped one by one, whatever encoding they belong to.
  EXPECT_EQ(DescriptionName("A\xE9"), "A%E9");
  EXPECT_EQ(ItemName("Duplex"), "Duplex");
  // Names the library adds or reads itself are kept apart.
  EXPECT_EQ(ItemName("duplex"), "ppd_duplex");
  EXPECT_EQ(ItemName("popup_jobtype"), "ppd_popup_jobtype");

  // The same choice name is used in three places, as a choice, as the default and in a constraint.
  // All three must be escaped alike, or the default and the condition would name a choice that
  // does not exist.
  const ImportedModel model = Import(
      "*OpenUI *Tray/Tray: PickOne\n*DefaultTray: Up@Top\n*Tray Up@Top/Top: \"\"\n"
      "*Tray Side/Side: \"\"\n*CloseUI: *Tray\n"
      "*UIConstraints: *Tray Up@Top *Duplex DuplexNoTumble\n");
  const ImportedOption* tray = model.FindOption("Tray");
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->default_name, "Up%40Top");
  EXPECT_EQ(Constraints(model)["Duplex=DuplexNoTumble"],
            (std::set<std::set<std::string>>{{"Tray == Up%40Top"}}));
  // The rename is counted once for the choice, not once for each place that uses the name.
  EXPECT_EQ(model.report.counts.at(kRenamed), 1);
}

TEST_F(PpdImport, ReportListsWhatTheFormatCannotHold) {
  // Each block of lines causes one kind of report entry: a PickMany option, a JCL option, a
  // default that is not among the choices, a resolver, and a constraint on the option that was
  // left out.
  const ImportedModel model = Import(
      "*OpenUI *Extras/Extras: PickMany\n*DefaultExtras: A\n*Extras A/A: \"\"\n"
      "*Extras B/B: \"\"\n*CloseUI: *Extras\n"
      "*JCLOpenUI *JCLSaving/Saving: PickOne\n*DefaultJCLSaving: Off\n"
      "*OrderDependency: 10 JCLSetup *JCLSaving\n"
      "*JCLSaving Off/Off: \"\"\n*JCLSaving On/On: \"\"\n*JCLCloseUI: *JCLSaving\n"
      "*OpenUI *Quality/Quality: PickOne\n*DefaultQuality: Best\n*Quality Draft/Draft: \"\"\n"
      "*Quality Normal/Normal: \"\"\n*CloseUI: *Quality\n"
      "*cupsUIResolver fix: \"*Duplex None\"\n"
      "*UIConstraints: *Extras A *Duplex DuplexNoTumble\n");
  EXPECT_EQ(model.FindOption("Extras"), nullptr);
  EXPECT_EQ(model.report.counts.at(kNotMappedPickMany), 1);
  // The JCL option is a pick-one like any other; only its code is lost.
  ASSERT_NE(model.FindOption("JCLSaving"), nullptr);
  EXPECT_EQ(model.report.counts.at(kJclOption), 1);
  // The PPD asks for Best but lists only Draft and Normal, so the first listed choice takes its
  // place and the change is reported.
  EXPECT_EQ(model.FindOption("Quality")->default_name, "Draft");
  EXPECT_EQ(model.report.counts.at(kDefaultMissing), 1);
  EXPECT_EQ(model.report.counts.at(kResolvers), 1);
  // Extras is in the PPD but was not imported, so its constraint counts as unmapped. A constraint
  // on an option the PPD does not have at all, like Stapler in the cases above, counts as missing
  // instead.
  EXPECT_EQ(model.report.counts.at(kConstraintUnmapped), 1);
  const auto& details = model.report.details;
  // A detail line is the kind, a colon and the option's keyword, so the count of a kind can be
  // traced back to the options behind it.
  EXPECT_NE(std::find(details.begin(), details.end(), std::string(kNotMappedPickMany) + ": Extras"),
            details.end());
}

// The model name is what a model is looked up by, so a name with a single quote and an empty one
// are refused at import. NickName and ShortNickName keep a usable name here, and the refusal must
// come all the same.
TEST_F(PpdImport, ModelNamesTheLibraryCannotFindAreRefused) {
  for (const std::string& line :
       {std::string("*ModelName: \"Sample's Model\"\n"), std::string("*ModelName: \"\"\n")}) {
    std::string text = kPpdHead;
    const size_t at = text.find("*ModelName:");
    // Replaces the line with its line break, which the new line brings along itself. The length is
    // the distance from the start of the line to one past its end: 26 characters and the break, 27
    // in all. Adding a second ModelName at the end instead would leave the good one in place.
    text.replace(at, text.find('\n', at) + 1 - at, line);
    std::string error;
    EXPECT_FALSE(ImportPpdFile(Write("named.ppd", text).string(), &error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
  std::string error;
  // A file that does not exist takes the same way out: no model, and a message that gives the
  // reason.
  EXPECT_FALSE(ImportPpdFile((folder_ / "absent.ppd").string(), &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST_F(PpdImport, EntryNamesAreUniqueAndNeverTheInnerDocument) {
  // The list is both read and extended: each call adds the name it returns, which is why the
  // second call below runs into the result of the first. It starts with the name the inner
  // document uses.
  std::vector<std::string> taken{"innerdata.psd"};
  EXPECT_EQ(EntryNameFor("Sample Model 10", &taken), "sample_model_10.psd");
  // The hyphen and the space both turn into underscores and capitals into small letters, so two
  // different models reach the same name. The later one gets a number.
  EXPECT_EQ(EntryNameFor("Sample-Model 10", &taken), "sample_model_10_2.psd");
  // A clash with the inner document is settled by a prefix and not by a number. A name of which
  // nothing usable remains gets the same prefix, so the part before the extension is never empty.
  EXPECT_EQ(EntryNameFor("InnerData", &taken), "model_innerdata.psd");
  EXPECT_EQ(EntryNameFor("***", &taken), "model_.psd");
}

// End to end: the tool writes an archive with checksums that the library loads as shipped, and
// the library disables what the constraints say.
TEST_F(PpdImport, ImportedArchiveLoadsAndDisablesConstrainedChoices) {
  // The first line leaves out Duplex's choice and the second names both choices, so both forms of
  // condition go through the archive into the library.
  const fs::path ppd = Write("sample.ppd", std::string(kPpdHead) +
                                               "*UIConstraints: *Duplex *Media Thick\n"
                                               "*UIConstraints: *Unit Yes *Bool True\n");
  ToolSandbox sandbox;
  const fs::path archive = sandbox.root() / "sample.psz";
  const ToolRun import = sandbox.Run({"import-ppd", ppd.string(), "-o", archive.string()});
  // Asserted, not just expected, since every later step reads the archive this run writes.
  ASSERT_EQ(import.status, 0) << import.err;
  // Five items from six options in the PPD, because PageRegion is folded into PageSize.
  EXPECT_NE(import.out.find("model \"Sample Model\" -> sample_model.psd: 5 items"),
            std::string::npos)
      << import.out;
  EXPECT_NE(import.out.find(kNotMappedCustom), std::string::npos);

  const ToolRun lint = sandbox.Run({"lint", archive.string()});
  EXPECT_EQ(lint.status, 0) << lint.out << lint.err;

  // Duplex=DuplexNoTumble makes "Duplex != None" true, which must disable Thick. In the listing a
  // star marks the current choice and an exclamation mark a disabled one.
  const ToolRun list = sandbox.Run({"list", "Sample Model", "--archive", archive.string(),
                                    "--no-store", "--set", "Duplex=DuplexNoTumble"});
  ASSERT_EQ(list.status, 0) << list.err;
  const std::vector<std::string> lines = capsdb::testing::TextLines(list.out);
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("Media: *Plain !Thick")) << list.out;
  // Unit is still None here, so the second constraint does not hold and True stays free.
  EXPECT_TRUE(has("Bool: *False True")) << list.out;
  // A correct checksum entry: the model loads as shipped.
  EXPECT_EQ(list.out.find("customize_enable"), std::string::npos) << list.out;

  // The settings are applied in the order given. Unit=Yes is accepted and disables Bool=True, so
  // the second setting is refused and the run fails.
  const ToolRun refused = sandbox.Run({"list", "Sample Model", "--archive", archive.string(),
                                       "--no-store", "--set", "Unit=Yes", "--set", "Bool=True"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("refused Bool=True"), std::string::npos) << refused.err;
}

// Keeps the exit codes apart: 2 for a command line that can't be used, 1 for a PPD that can't be
// imported.
TEST_F(PpdImport, ToolRefusesBadUsageAndUnreadablePpdsWithoutWriting) {
  ToolSandbox sandbox;
  const fs::path archive = sandbox.root() / "out.psz";
  // In turn: no PPD, no output file, and an unknown flag. The test never writes x.ppd, so status 2
  // also shows that the arguments are checked before any PPD is opened.
  EXPECT_EQ(sandbox.Run({"import-ppd", "-o", archive.string()}).status, 2);
  EXPECT_EQ(sandbox.Run({"import-ppd", "x.ppd"}).status, 2);
  EXPECT_EQ(sandbox.Run({"import-ppd", "x.ppd", "--frobnicate", "-o", "y.psz"}).status, 2);
  const fs::path broken = Write("broken.ppd", "this is not a PPD\n");
  const ToolRun run = sandbox.Run({"import-ppd", broken.string(), "-o", archive.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("broken.ppd"), std::string::npos) << run.err;
  // A failed run leaves no archive behind. The last check of this test relies on this too: the
  // archive found there can only come from the second run.
  EXPECT_FALSE(fs::exists(archive));

  // With --keep-going the readable PPDs still make an archive, and the run still fails.
  const fs::path good = Write("good.ppd", kPpdHead);
  // The broken PPD comes first, so the run has to get past it to reach the good one.
  const ToolRun kept = sandbox.Run(
      {"import-ppd", "--keep-going", broken.string(), good.string(), "-o", archive.string()});
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.out.find("imported 1 PPD into"), std::string::npos) << kept.out;
  EXPECT_NE(kept.out.find("1 left out"), std::string::npos) << kept.out;
  EXPECT_TRUE(fs::exists(archive));
}

// The differential check itself, on a PPD with every form of constraint and CUPS's own page
// size and manual feed couplings: capsdb must agree with CUPS on every choice in every state.
TEST_F(PpdImport, DifferentialCheckAgreesWithCups) {
  // InputSlot and ManualFeed are added because CUPS ties the two together on its own, without a
  // constraint in the PPD. The last line names an option that does not exist and must have no
  // effect on either side.
  const fs::path ppd = Write(
      "sample.ppd",
      std::string(kPpdHead) +
          "*OpenUI *InputSlot/Source: PickOne\n*DefaultInputSlot: Tray1\n"
          "*InputSlot Tray1/Tray 1: \"\"\n*InputSlot Tray2/Tray 2: \"\"\n*CloseUI: *InputSlot\n"
          "*OpenUI *ManualFeed/Manual Feed: Boolean\n*DefaultManualFeed: False\n"
          "*ManualFeed True/On: \"\"\n*ManualFeed False/Off: \"\"\n*CloseUI: *ManualFeed\n"
          "*UIConstraints: *Duplex *Media Thick\n"
          "*UIConstraints: *PageRegion Letter *InputSlot Tray2\n"
          "*UIConstraints: *Media *Bool\n"
          "*UIConstraints: *InputSlot Tray2 *Unit None\n"
          "*cupsUIConstraints three: \"*Duplex DuplexNoTumble *PageSize Letter *Unit\"\n"
          "*UIConstraints: *Stapler On *Media Thick\n");
  ToolSandbox sandbox;
  const ToolRun run =
      sandbox.Bash("\"$1\" --states 12 --seed 7 \"$2\"",
                   {capsdb::testing::BinaryPath("/bin/ppd_differential"), ppd.string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("agreed         1"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("differences    0"), std::string::npos) << run.out;
  // A run that compared nothing would also report no differences, so a count of zero choices must
  // not appear.
  EXPECT_EQ(run.out.find("choices agreed 0\n"), std::string::npos) << run.out;
}

// A PPD that CUPS itself rejects has nothing to agree with: it is listed with CUPS's reason and
// counted apart, and does not fail the run that the readable ones passed.
TEST_F(PpdImport, DifferentialCheckCountsPpdsCupsCannotReadApart) {
  // The head is valid, and only the added line, which lacks the leading asterisk, makes CUPS
  // reject the file.
  const fs::path broken = Write("broken.ppd", std::string(kPpdHead) + "no asterisk here\n");
  const fs::path good = Write("good.ppd", std::string(kPpdHead));
  ToolSandbox sandbox;
  const ToolRun run = sandbox.Bash(
      "\"$1\" --states 2 --seed 7 \"$2\" \"$3\"",
      {capsdb::testing::BinaryPath("/bin/ppd_differential"), broken.string(), good.string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The match stops after "(line ", so the test does not depend on the line number, which moves
  // whenever the head grows.
  EXPECT_NE(run.out.find("UNREADABLE " + broken.string() + ": CUPS cannot read it (line "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("CUPS unreadable 1"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("agreed         1"), std::string::npos) << run.out;
  // The importer must not be blamed for a file that CUPS rejects as well.
  EXPECT_EQ(run.out.find("IMPORT-FAILED"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace capsdb::ppd
