// "capsdb serve" as its page uses it: the built tool serves on a free loopback port, and every
// request goes through real HTTP. Requests without the run's token are refused; with it, sets,
// resets and batches answer the state and what the change caused.
#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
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
using capsdb::testing::ToolProcess;
using capsdb::testing::ToolSandbox;

// spaper's glossy needs sunit; scount is a range; snote a hidden attribute.
const char kModels[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<psd version="1.0">
  <model id="Serve Model">
    <item name="sunit" category="option" type="pickone" default="absent" priority="10">
      <pickone name="absent"/>
      <pickone name="present"/>
    </item>
    <item name="spaper" category="feature" type="pickone" default="plain" priority="20">
      <pickone name="plain"/>
      <pickone name="glossy">
        <constraint><condition expression="sunit == absent"/></constraint>
      </pickone>
      <pickone name="heavy"/>
    </item>
    <item name="scount" category="feature" type="range" default="3" priority="30">
      <range min="1" max="9" step="1" magnification="1"/>
    </item>
    <item name="snote" category="attribute" default="note"/>
  </model>
  <model id="Serve Model Two">
    <item name="snote" category="attribute" default="two"/>
  </model>
</psd>
)";

// Whether a socket listens on the port, and on which addresses (hex, as /proc/net/tcp* lists
// them).
std::vector<std::string> ListeningAddresses(int port) {
  std::vector<std::string> addresses;
  char wanted[8];
  // The kernel tables print ports as four upper-case hex digits, so port 8080 is searched for as
  // 1F90. The highest port gives FFFF, which leaves room in the buffer for the closing null.
  std::snprintf(wanted, sizeof wanted, "%04X", port);
  // IPv4 and IPv6 sockets are listed in separate tables. Both are read so that a second listener
  // on an IPv6 address would be noticed too.
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      // Columns are split by white space and only the first four matter here: slot number, local
      // address, remote address and state.
      fields >> slot >> local >> remote >> state;
      const size_t colon = local.rfind(':');
      // State 0A is a listening socket. Connections the test client has opened to the same port
      // carry another state and are skipped, so they do not count as further listeners.
      if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == wanted) {
        addresses.push_back(local.substr(0, colon));
      }
    }
  }
  // A table that cannot be opened gives no lines, so its sockets are simply absent from the
  // answer. Callers must treat an empty list as a failure, not as proof that nothing listens.
  return addresses;
}

// Each test gets its own sandbox, archive, store and running server. Serve fills in the port,
// token and client together, so a test that restarts the server goes on using Post and State
// without further setup.
class CapsdbServeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sandbox_.root().empty());
    archive_ = (sandbox_.root() / "serve.psz").string();
    // The archive holds a small inner document beside the model description, and serve.psd is
    // where both test models come from.
    ASSERT_TRUE(capsdb::testing::WriteZip(
        archive_, {{"InnerData.psd", "<innerpsd/>"}, {"serve.psd", kModels}}));
    Serve({"Serve Model", "--archive", archive_});
  }

  // Starts "capsdb serve ARGUMENTS --store ... --port 0" in place of the running server.
  void Serve(std::vector<std::string> arguments) {
    // The running server must exit with status 0 before its successor starts, so a restart also
    // checks a clean stop. On failure the assertion leaves this function only; callers that go on
    // must look at HasFatalFailure.
    if (server_) {
      ASSERT_EQ(server_->Stop(), 0) << server_->Errors();
    }
    // The command name goes in front and the store and port behind, so callers pass just the model
    // and options such as the archive. Port 0 lets the system pick a free port, which is then
    // learnt from the printed URL.
    arguments.insert(arguments.begin(), "serve");
    arguments.insert(arguments.end(),
                     {"--store", (sandbox_.root() / "store").string(), "--port", "0"});
    server_ = sandbox_.Start(arguments);
    ASSERT_NE(server_, nullptr);
    const std::string& url = server_->first_line();
    const std::string prefix = "http://127.0.0.1:";
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix. A URL with another host name or address fails here.
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url << "\n" << server_->Errors();
    const size_t slash = url.find("/?token=");
    ASSERT_NE(slash, std::string::npos) << url;
    port_ = std::atoi(url.substr(prefix.size(), slash - prefix.size()).c_str());
    token_ = url.substr(slash + 8);
    // The conversion answers 0 for text that is not a number, so this also catches a port that
    // could not be read.
    ASSERT_GT(port_, 0);
    // A restarted server has a new port, so the client is rebuilt each time and not kept from the
    // previous run.
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(20, 0);
  }

  // This runs even when SetUp failed, hence the check for a server. The server is stopped before
  // the temporary folder is examined, because the archive folder may exist for as long as the
  // server runs.
  void TearDown() override {
    if (server_) {
      EXPECT_EQ(server_->Stop(), 0) << server_->Errors();
      EXPECT_TRUE(sandbox_.TemporaryFolderIsEmpty()) << "the archive folder was left behind";
    }
  }

  // Requests to the API carry the token in this header. The page and its files take it in the
  // query instead, as the first test shows.
  httplib::Headers WithToken() const { return {{"X-Capsdb-Token", token_}}; }

  // A POST with the token; the answer's JSON, and its status in *status.
  Json::Value Post(const std::string& path, const std::string& body, int* status = nullptr) {
    const httplib::Result result = client_->Post(path, WithToken(), body, "application/json");
    // A fatal assertion needs a function that returns nothing, so a failed connection is recorded
    // here and a null value is returned. In that case the caller's status keeps whatever it held
    // before.
    EXPECT_TRUE(result) << path;
    if (!result) return Json::Value();
    if (status) *status = result->status;
    return ParseJson(result->body);
  }

  // Reads the state afresh from the server, so tests can compare what a change answered with what
  // the server holds afterwards.
  Json::Value State() {
    const httplib::Result result = client_->Get("/api/state", WithToken());
    EXPECT_TRUE(result && result->status == 200);
    return result ? ParseJson(result->body) : Json::Value();
  }

  // Members are destroyed in reverse order, so the client and the server process go before the
  // sandbox whose folders they use.
  ToolSandbox sandbox_;
  std::string archive_;
  std::unique_ptr<ToolProcess> server_;
  int port_ = 0;
  std::string token_;
  std::unique_ptr<httplib::Client> client_;
};

// Covers the page, its files, the API and an unknown path, with the token missing, wrong, cut
// short and right.
TEST_F(CapsdbServeTest, EveryRequestWithoutTheTokenIsRefused) {
  std::string wrong = token_;
  // Changes just the last character, so the wrong token has the right length and differs in one
  // place. A token ending in 7 becomes one ending in 0, and one ending in 0 becomes one ending in
  // 1.
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  struct Case {
    std::string path;
    httplib::Headers headers;
    int status;
  };
  // An unknown path answers 403 and not 404, so a caller without the token cannot learn which
  // paths exist. The token is accepted both in the query and in the header.
  const Case cases[] = {
      {"/", {}, 403},
      {"/app.js", {}, 403},
      {"/api/state", {}, 403},
      {"/api/state?token=" + wrong, {}, 403},
      {"/api/state?token=" + token_.substr(0, 10), {}, 403},
      {"/api/state", {{"X-Capsdb-Token", wrong}}, 403},
      {"/nosuchpage", {}, 403},
      {"/?token=" + token_, {}, 200},
      {"/app.js?token=" + token_, {}, 200},
      {"/app.css?token=" + token_, {}, 200},
      {"/api/state", {{"X-Capsdb-Token", token_}}, 200},
  };
  for (const Case& c : cases) {
    const httplib::Result result = client_->Get(c.path.c_str(), c.headers);
    ASSERT_TRUE(result) << c.path;
    EXPECT_EQ(result->status, c.status) << c.path;
    // The token is part of the page's URL, so refused and accepted answers alike must tell the
    // browser not to pass that URL on as a referrer.
    EXPECT_EQ(result->get_header_value("Referrer-Policy"), "no-referrer") << c.path;
  }
  // The state goes uncompressed whatever the browser offers: brotli takes seconds over the
  // state of a large model.
  const httplib::Result plain =
      client_->Get("/api/state", {{"X-Capsdb-Token", token_}, {"Accept-Encoding", "br, gzip"}});
  ASSERT_TRUE(plain);
  // A header that is absent reads as an empty string, so this means no encoding was applied.
  EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
  // Its cost on the server, for the browser's timing of a change.
  EXPECT_EQ(plain->get_header_value("Server-Timing").rfind("answer;dur=", 0), 0u);
  // The page names its own files with the token, and nothing else of the run.
  const std::string page = client_->Get(("/?token=" + token_).c_str())->body;
  EXPECT_NE(page.find("app.js?token=" + token_), std::string::npos);

  // A change without the token changes nothing.
  const httplib::Result refused =
      client_->Post("/api/set", R"({"name": "sunit", "value": "present"})", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  // The state is read back with the token, since a 403 alone would not prove that the value stayed
  // at its default.
  EXPECT_EQ((*FindNamed(State()["options"], "sunit"))["value"].asString(), "absent");
}

TEST_F(CapsdbServeTest, ListensOnTheLoopbackAddressOnly) {
  const std::vector<std::string> addresses = ListeningAddresses(port_);
  // Exactly one listener is required: none would mean the lookup failed, and two would mean
  // another address is served as well.
  ASSERT_EQ(addresses.size(), 1u);
  // On a little-endian machine the kernel prints the four address bytes in reverse, so 7F 00 00 01
  // reads 0100007F. A socket bound to all addresses would read 00000000.
  EXPECT_EQ(addresses.front(), "0100007F");  // 127.0.0.1
}

// Follows one dependency through the API: glossy is refused while sunit is absent, then becomes
// available once sunit is set. The order of the requests matters, as each builds on the state left
// by the one before.
TEST_F(CapsdbServeTest, SetsAnswerTheStateWithWhatTheyCausedAndRefusalsSayWhy) {
  const Json::Value initial = State();
  EXPECT_EQ(initial["model"].asString(), "Serve Model");
  const Json::Value* paper = FindNamed(initial["features"], "spaper");
  ASSERT_NE(paper, nullptr) << initial;
  // Index 1 is glossy, the second option of spaper in the model. Its constraint holds from the
  // start because sunit defaults to absent.
  EXPECT_TRUE((*paper)["options"][1]["disabled"].asBool());

  const Json::Value refused = Post("/api/set", R"({"name": "spaper", "value": "glossy"})");
  ASSERT_EQ(refused["edits"].size(), 1u) << refused;
  // A value that the model's rules forbid is still an answered request: the edit comes back as not
  // accepted with a reason, and the list of changes stays empty.
  EXPECT_FALSE(refused["edits"][0]["accepted"].asBool());
  EXPECT_EQ(refused["edits"][0]["reason"].asString().rfind(
                "glossy is disabled because sunit == absent", 0),
            0u)
      << refused["edits"][0];
  EXPECT_EQ(refused["changes"].size(), 0u);

  const Json::Value unit = Post("/api/set", R"({"name": "sunit", "value": "present"})");
  EXPECT_TRUE(unit["edits"][0]["accepted"].asBool()) << unit;
  const Json::Value* changed = FindNamed(unit["changes"], "sunit");
  ASSERT_NE(changed, nullptr) << unit;
  EXPECT_EQ((*changed)["before"]["value"].asString(), "absent");
  EXPECT_EQ((*changed)["after"]["value"].asString(), "present");
  // Nothing was set on spaper, yet it is in the partial answer because one of its options became
  // available. The page could not refresh that option otherwise.
  EXPECT_FALSE((*FindNamed(unit["features"], "spaper"))["options"][1]["disabled"].asBool());
  // A change lists only the items it touched; the page keeps the others.
  EXPECT_FALSE(initial["partial"].asBool());
  EXPECT_TRUE(unit["partial"].asBool());
  EXPECT_EQ(FindNamed(unit["features"], "scount"), nullptr) << unit;
  EXPECT_TRUE(refused["partial"].asBool());
  // A refused set touches no item, so its partial answer lists neither features nor options.
  EXPECT_EQ(refused["features"].size() + refused["options"].size(), 0u) << refused;

  // The range ends at 9, so 12 is refused with the limits in the reason.
  const Json::Value range = Post("/api/set", R"({"name": "scount", "value": "12"})");
  EXPECT_EQ(range["edits"][0]["reason"].asString(), "12 is outside the range 1..9 of scount");

  int status = 0;
  const Json::Value unknown = Post("/api/set", R"({"name": "nosuch", "value": "1"})", &status);
  // An unknown item is an error of the request, with a status and an error text, unlike a
  // forbidden value, which is reported as an edit. A body that is not JSON gives 400.
  EXPECT_EQ(status, 404);
  EXPECT_EQ(unknown["error"].asString(), "no item \"nosuch\" in model Serve Model");
  Post("/api/set", "not json", &status);
  EXPECT_EQ(status, 400);
}

TEST_F(CapsdbServeTest, ResetsAndBatchesAnswerTheirChanges) {
  Post("/api/set", R"({"name": "sunit", "value": "present"})");
  Post("/api/set", R"({"name": "scount", "value": "5"})");
  // Resetting one item brings back its model default, so scount goes from 5 to 3 while sunit keeps
  // its set value for the next step.
  const Json::Value one = Post("/api/reset", R"({"name": "scount"})");
  EXPECT_EQ((*FindNamed(one["changes"], "scount"))["after"]["value"].asString(), "3") << one;
  EXPECT_EQ(one["edits"][0]["action"].asString(), "reset");

  const Json::Value all = Post("/api/reset", R"({"all": true})");
  EXPECT_EQ((*FindNamed(all["options"], "sunit"))["value"].asString(), "absent") << all;
  // sunit was still present before this request, so resetting everything must list it as changed.
  EXPECT_NE(FindNamed(all["changes"], "sunit"), nullptr);

  int status = 0;
  // The batch is JSON text inside a JSON string. The outer request is well formed here, but the
  // inner text lacks its closing brace, and the error is worded as for the command-line option.
  const Json::Value bad = Post("/api/batch", R"({"json": "{\"scount\": 4"})", &status);
  EXPECT_EQ(status, 400);
  EXPECT_NE(bad["error"].asString().find("--set-many needs an object"), std::string::npos) << bad;
  const Json::Value batch =
      Post("/api/batch", R"({"json": "{\"scount\": \"7\", \"sunit\": \"present\"}"})", &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ((*FindNamed(batch["features"], "scount"))["value"].asString(), "7") << batch;
  // After the reset, scount goes from 3 to 7 and sunit from absent to present. Setting sunit also
  // frees glossy, but spaper keeps its value and so does not count as a change.
  EXPECT_EQ(batch["changes"].size(), 2u) << batch;
}

// Opening a model replaces the served one for later requests, while a failed open must leave it
// alone.
TEST_F(CapsdbServeTest, TheModelPickerOpensAnotherModel) {
  const httplib::Result models = client_->Get("/api/models", WithToken());
  ASSERT_TRUE(models);
  const Json::Value list = ParseJson(models->body);
  ASSERT_EQ(list["models"].size(), 2u);
  EXPECT_EQ(list["model"].asString(), "Serve Model");

  const Json::Value two = Post("/api/open", R"({"model": "Serve Model Two"})");
  EXPECT_EQ(two["model"].asString(), "Serve Model Two");
  const Json::Value* note = FindNamed(two["attributes"], "snote");
  ASSERT_NE(note, nullptr) << two;
  // Both models have an item of this name, so the value is what shows that the answer comes from
  // the second one.
  EXPECT_EQ((*note)["value"].asString(), "two");
  EXPECT_EQ(FindNamed(two["features"], "spaper"), nullptr);
  int status = 0;
  Post("/api/open", R"({"model": "No Such Model"})", &status);
  EXPECT_EQ(status, 404);
  // The failed open did not disturb the model opened before it.
  EXPECT_EQ(State()["model"].asString(), "Serve Model Two");
}

TEST_F(CapsdbServeTest, UpdateFromAPrinterAnswersItsResultAndWhatChanged) {
  // The bundled archive and the stand-in companion libraries, with a printer scenario.
  Serve({"Zorel Quillet M420"});
  // An assertion that fails inside Serve ends only Serve. Without this check the test would go on
  // with a server that did not start.
  ASSERT_FALSE(HasFatalFailure());
  int status = 0;
  // An empty printer name is a bad request, checked before the real update so that it cannot
  // affect the compared values.
  Post("/api/update", R"({"printer": ""})", &status);
  EXPECT_EQ(status, 400);
  Json::Value request(Json::objectValue);
  request["printer"] = capsdb::testing::SourcePath("/samples/printers/same_model_snmp.json");
  // The request is built and written by the JSON library, so characters in the source path are
  // escaped as needed.
  const Json::Value update =
      Post("/api/update", Json::writeString(Json::StreamWriterBuilder(), request));
  // Result 0 is an update that stays on the same model. The next test expects 1 for a switch to
  // another one.
  EXPECT_EQ(update["updateResult"].asInt(), 0) << update;
  const Json::Value* unit = FindNamed(update["changes"], "duplexunit");
  ASSERT_NE(unit, nullptr) << update;
  EXPECT_EQ((*unit)["before"]["value"].asString(), "notinstalled");
  EXPECT_EQ((*unit)["after"]["value"].asString(), "installed");
}

// An update that switches to another model changes the item lists, so the answer is the new
// model whole, compared whole; the next change is partial again, against the new model.
TEST_F(CapsdbServeTest, AnUpdateToAnotherModelAnswersTheNewModelWhole) {
  Serve({"Zorel Quillet M420"});
  ASSERT_FALSE(HasFatalFailure());
  // Kept from before the switch, to show below that the feature list really became a different
  // one.
  const Json::Value before = State();
  Json::Value request(Json::objectValue);
  request["printer"] = capsdb::testing::SourcePath("/samples/printers/other_model.json");
  const Json::Value update =
      Post("/api/update", Json::writeString(Json::StreamWriterBuilder(), request));
  EXPECT_EQ(update["updateResult"].asInt(), 1) << update;
  EXPECT_EQ(update["model"].asString(), "Zorel Quillet M425");
  EXPECT_FALSE(update["partial"].asBool());
  EXPECT_EQ(update["features"].size(), State()["features"].size());
  // This compares the lists by content, down to the nested values.
  EXPECT_NE(update["features"], before["features"]);

  // The bundled model is not defined here, so the test searches it for a change that can be made:
  // an unlocked pick-one feature with an enabled option other than its current value. The pointer
  // refers into the update answer, which stays unchanged until the end of the test.
  const Json::Value* feature = nullptr;
  std::string other;
  for (const Json::Value& item : update["features"]) {
    if (item["type"].asString() != "pickone" || item["locked"].asBool()) continue;
    for (const Json::Value& option : item["options"]) {
      if (!option["disabled"].asBool() && option["name"] != item["value"]) {
        feature = &item;
        other = option["name"].asString();
        break;
      }
    }
    // The inner break leaves only the loop over options. Without this one a later feature would
    // overwrite the pair already found.
    if (feature) break;
  }
  ASSERT_NE(feature, nullptr) << update;
  Json::Value set(Json::objectValue);
  set["name"] = (*feature)["name"];
  set["value"] = other;
  const Json::Value next = Post("/api/set", Json::writeString(Json::StreamWriterBuilder(), set));
  EXPECT_TRUE(next["partial"].asBool()) << next;
  EXPECT_EQ((*FindNamed(next["features"], (*feature)["name"].asString()))["value"].asString(),
            other);
}

}  // namespace
}  // namespace capsdb
