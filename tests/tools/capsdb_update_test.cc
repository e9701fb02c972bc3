// `capsdb update MODEL --printer SCENARIO.json` with the stand-in companion libraries: the
// sample printer scenarios give their documented results, what the update stored is shown by a
// later `capsdb show`, the stand-ins follow the library into the --archive folder, and an
// installation without them answers 6.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "support/tool_runner.h"

namespace capsdb {
namespace {

namespace fs = std::filesystem;

const fs::path kBuild = capsdb::testing::BinaryPath("");
const fs::path kSamples = fs::path(capsdb::testing::SourcePath("")) / "samples" / "printers";

struct RunResult {
  int status = -1;
  std::string out;
};

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class CapsdbUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) /
            ("capsdb_update_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "tmp");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs a tool binary with a store of the test's own; standard error goes to the output.
  RunResult Run(const fs::path& tool, const std::vector<std::string>& arguments) {
    std::string command = "env TMPDIR=" + Quoted((root_ / "tmp").string()) + " " + Quoted(tool);
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    command += " --store " + Quoted((root_ / "store").string()) + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
  }

  // The update result the tool reports in its JSON form; -1 when there is none.
  int UpdateResult(const fs::path& tool, const std::string& model, const std::string& scenario,
                   std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"update", model, "--printer",
                                          (kSamples / scenario).string(), "--json"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const RunResult result = Run(tool, arguments);
    const Json::Value root = capsdb::testing::ParseJson(result.out);
    if (!root.isObject()) return -1;
    const int answer = root.get("updateResult", -1).asInt();
    EXPECT_EQ(result.status, answer == 0 || answer == 1 || answer == 2 ? 0 : 1) << result.out;
    return answer;
  }

  fs::path root_;
  const fs::path tool_ = kBuild / "bin" / "capsdb";
};

struct SampleCase {
  const char* scenario;
  const char* model;
  int result;
};

TEST_F(CapsdbUpdateTest, SampleScenariosGiveTheirResults) {
  const SampleCase cases[] = {
      {"same_model_bidi.json", "Zorel Tellumo C3560", 0},
      {"same_model_snmp.json", "Zorel Quillet M420", 0},
      {"other_model.json", "Zorel Quillet M420", 1},
      {"unknown_model.json", "Zorel Quillet M420", 2},
      {"timeout.json", "Zorel Quillet M420", 5},
      {"client_route.json", "Zorel Pebbet C210", 0},
      {"custom_media.json", "Zorel Pebbet C210", 0},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.scenario);
    fs::remove_all(root_ / "store");
    EXPECT_EQ(UpdateResult(tool_, c.model, c.scenario), c.result);
  }
}

TEST_F(CapsdbUpdateTest, PrintsTheResultAndWhatChangedItemByItem) {
  const RunResult result = Run(tool_, {"update", "Zorel Quillet M420", "--printer",
                                       (kSamples / "same_model_snmp.json").string()});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("update   0 (same model, device settings folded in)"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("duplexunit"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("notinstalled -> installed"), std::string::npos) << result.out;
}

TEST_F(CapsdbUpdateTest, StoredCustomMediaTypesShowInALaterShow) {
  ASSERT_EQ(UpdateResult(tool_, "Zorel Pebbet C210", "custom_media.json"), 0);
  const RunResult show = Run(tool_, {"show", "Zorel Pebbet C210"});
  ASSERT_EQ(show.status, 0) << show.out;
  EXPECT_NE(show.out.find("+custom1 \"厚紙（社内）\""), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("+custom2 \"보통 용지\""), std::string::npos) << show.out;
}

TEST_F(CapsdbUpdateTest, TheDeviceLinkFollowsTheLibraryIntoTheArchiveFolder) {
  // The bidirectional port is served by the device link library only.
  EXPECT_EQ(UpdateResult(tool_, "Zorel Tellumo C3560", "same_model_bidi.json",
                         {"--archive", (kBuild / "lib" / "libvomelqcd.psz").string()}),
            0);
  EXPECT_TRUE(fs::is_empty(root_ / "tmp"));  // the folder is gone afterwards
}

TEST_F(CapsdbUpdateTest, WithoutTheCompanionLibrariesTheUpdateAnswersSix) {
  // An installation of the tool and the library alone, as on a machine without the printer
  // maker's libraries: every route fails, even for a printer the client would reach.
  const fs::path install = root_ / "install";
  fs::create_directories(install / "bin");
  fs::create_directories(install / "lib");
  fs::copy_file(tool_, install / "bin" / "capsdb");
  for (const char* file : {"libvomelqcd.so", "libvomelqcd.psz"}) {
    fs::copy_file(kBuild / "lib" / file, install / "lib" / file);
  }
  EXPECT_EQ(UpdateResult(install / "bin" / "capsdb", "Zorel Pebbet C210", "client_route.json"), 6);
  EXPECT_EQ(UpdateResult(tool_, "Zorel Pebbet C210", "client_route.json"), 0);
}

}  // namespace
}  // namespace capsdb
