#include "serve.h"

#include <httplib.h>
#include <json/json.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "argument_check.h"
#include "explain.h"
#include "file_reading.h"
#include "file_store.h"
#include "host_strings.h"
#include "library.h"
#include "model_list.h"
#include "plugin_host.h"
#include "report.h"
#include "run_steps.h"
#include "saved_settings.h"
#include "session.h"
#include "web_assets.h"

namespace capsdb::tool {

std::string RandomToken() {
  unsigned char bytes[32];
  size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return {};
    filled += static_cast<size_t>(got);
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    token += kDigits[byte >> 4];
    token += kDigits[byte & 15];
  }
  return token;
}

bool SameToken(const std::string& given, const std::string& token) {
  // Every byte of the token is compared whatever the given text holds; only the length of the
  // token, which is public, decides the time.
  unsigned difference = given.size() == token.size() ? 0 : 1;
  for (size_t i = 0; i < token.size(); ++i) {
    const unsigned char other = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    difference |= other ^ static_cast<unsigned char>(token[i]);
  }
  return !token.empty() && difference == 0;
}

namespace {

// The object of one model with what it was created with; members go in reverse order, the
// session first.
struct OpenModel {
  std::string name;
  std::unique_ptr<FileStore> store;
  DataStoreCallbacks store_callbacks{};
  std::unique_ptr<JsonPluginHost> plugins;
  std::unique_ptr<HostStringSource> host;
  HostStringCallbacks host_callbacks{};
  std::optional<std::string> rcf_given;
  std::vector<SavedSetting> saved;
  std::unique_ptr<Session> session;
};

struct Answer {
  int status = 200;
  std::string body;
};

Answer Failure(int status, const std::string& message) {
  Json::Value root(Json::objectValue);
  root["error"] = message;
  return {status, Json::writeString(Json::StreamWriterBuilder(), root)};
}

std::optional<Json::Value> ParseBody(const std::string& body) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  builder["failIfExtra"] = true;
  std::string errors;
  std::istringstream in(body);
  if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) {
    return std::nullopt;
  }
  return root;
}

std::string Text(const Json::Value& root, const char* member) {
  const Json::Value& value = root[member];
  return value.isString() ? value.asString() : std::string();
}

class DialogServer {
 public:
  DialogServer(const Options& options, const ServeSetup& setup, const Api& api,
               std::vector<std::string> models)
      : options_(options), setup_(setup), api_(api), models_(std::move(models)) {}

  // Replaces the open model; the failure message, or nothing.
  std::optional<std::string> Open(const std::string& name, bool with_rcf) {
    auto model = std::make_unique<OpenModel>();
    model->name = name;
    std::string error;
    if (!options_.no_store) {
      const std::string directory =
          options_.store.value_or(setup_.store_directory ? setup_.store_directory(name) : "");
      if (directory.empty()) return "no home folder for the data store; use --store DIR";
      model->store = std::make_unique<FileStore>(directory);
      if (!model->store->Prepare(&error)) return error;
    }
    std::string rcf;
    if (with_rcf && options_.rcf && model->store) {
      if (auto problem = OfferCustomisation(*options_.rcf, *model->store, &rcf)) return problem;
      model->rcf_given = options_.rcf;
    }
    if (model->store) model->store_callbacks = model->store->Callbacks();
    if (options_.plugins) {
      const std::optional<std::string> json = ReadWholeFile(*options_.plugins);
      if (!json) return "cannot read " + *options_.plugins;
      model->plugins = JsonPluginHost::Parse(*json, model->store.get(), &error);
      if (!model->plugins) return *options_.plugins + ": " + error;
    }
    model->host =
        std::make_unique<HostStringSource>(options_.driver, options_.printer, options_.community);
    model->host_callbacks = model->host->Callbacks();
    Session::Arguments arguments;
    arguments.model = name;
    arguments.store = model->store ? &model->store_callbacks : nullptr;
    arguments.host_strings = &model->host_callbacks;
    arguments.login = setup_.login;
    arguments.popup = options_.popup;
    arguments.plugins = model->plugins.get();
    // The old object goes first: the library may hold one object per store at a time.
    model_.reset();
    shown_.Clear();
    model->session = Session::Create(api_, arguments);
    if (!model->session) return NoModelMessage(name, setup_.archive);
    std::ostringstream warnings;
    if (model->rcf_given) {
      if (auto failure =
              KeepCustomisation(*model->rcf_given, rcf, *model->session, *model->store, warnings)) {
        return failure;
      }
    }
    if (model->store) {
      std::string problem;
      const SavedSettings saved = SavedSettings::Load(*model->store, &problem);
      Report applied;
      ApplySavedSettings(saved, *model->session, &applied, warnings);
      model->saved = applied.saved_settings;
    }
    warnings_ = warnings.str();
    model_ = std::move(model);
    return std::nullopt;
  }

  Answer Handle(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (path == "/api/models") return Models();
    std::optional<Json::Value> request;
    if (path != "/api/state") {
      request = ParseBody(body);
      if (!request) return Failure(400, "the request is not a JSON object");
    }
    if (path == "/api/open") {
      const std::string name = Text(*request, "model");
      if (std::find(models_.begin(), models_.end(), name) == models_.end()) {
        return Failure(404, NoModelMessage(name, setup_.archive));
      }
      if (auto failure = Open(name, false)) return Failure(500, *failure);
      return State(Report());
    }
    if (!model_) return Failure(409, "no model is open");
    if (path == "/api/state") return State(Report());
    if (path == "/api/set") return Set(*request);
    if (path == "/api/reset") return Reset(*request);
    if (path == "/api/batch") return Batch(*request);
    if (path == "/api/update") return Update(*request);
    return Failure(404, "no such request: " + path);
  }

 private:
  Answer Models() {
    Json::Value root(Json::objectValue);
    Json::Value models(Json::arrayValue);
    for (const std::string& model : models_) models.append(model);
    root["models"] = models;
    root["model"] = model_ ? Json::Value(model_->name) : Json::Value();
    return {200, Json::writeString(Json::StreamWriterBuilder(), root)};
  }

  // Runs the change and answers what it caused. The state before it is the one the page was
  // last sent, so that a change costs one reading of the items.
  template <typename Change>
  Answer Changing(Report report, Change change) {
    if (!shown_.captured()) shown_.Capture(*model_->session);
    change(report);
    LiveSnapshot::Difference difference = shown_.Refresh(*model_->session);
    report.compared = true;
    report.changes = CompareSnapshots(difference.before, difference.after);
    if (difference.whole) return State(std::move(report), std::move(difference.after));
    return State(std::move(report), std::move(difference.after), true);
  }

  Answer Set(const Json::Value& request) {
    Edit edit;
    edit.kind = Edit::Kind::kSet;
    edit.name = Text(request, "name");
    edit.value = Text(request, "value");
    edit.mode = request["mode"].isInt() ? request["mode"].asInt() : 0;
    if (edit.mode < 0 || edit.mode > 2) return Failure(400, "mode is 0, 1 or 2");
    if (!model_->session->Knows(edit.name)) return UnknownItem(edit.name);
    return Changing(Report(), [&](Report& report) {
      EditOutcome outcome{edit, model_->session->Set(edit.name, edit.value, edit.mode), {}};
      if (outcome.accepted == false) {
        outcome.reason = ExplainRefusal(model_->session->Item(edit.name), edit.value, edit.mode);
      }
      report.edits.push_back(std::move(outcome));
    });
  }

  Answer Reset(const Json::Value& request) {
    Edit edit;
    if (request["all"].asBool()) {
      // Every listed item back to its default in one call, as a driver's "defaults" button.
      Json::Value names(Json::arrayValue);
      for (Category category : kCategories) {
        for (const std::string& name : model_->session->Names(category)) names.append(name);
      }
      edit.kind = Edit::Kind::kResetMany;
      edit.value = Json::writeString(Json::StreamWriterBuilder(), names);
    } else {
      edit.kind = Edit::Kind::kReset;
      edit.name = Text(request, "name");
      if (!model_->session->Knows(edit.name)) return UnknownItem(edit.name);
    }
    return Changing(Report(), [&](Report& report) {
      if (edit.kind == Edit::Kind::kReset) {
        model_->session->Reset(edit.name);
      } else {
        model_->session->ResetMany(edit.value);
      }
      report.edits.push_back({edit, std::nullopt, {}});
    });
  }

  Answer Batch(const Json::Value& request) {
    Options checked;
    Edit edit;
    edit.kind = Edit::Kind::kSetMany;
    edit.value = Text(request, "json");
    checked.edits.push_back(edit);
    if (auto problem = CheckArguments(checked)) return Failure(400, *problem);
    for (const std::string& name : MultiEditNames(edit)) {
      if (!model_->session->Knows(name)) return UnknownItem(name);
    }
    return Changing(Report(), [&](Report& report) {
      model_->session->SetMany(edit.value);
      report.edits.push_back({edit, std::nullopt, {}});
    });
  }

  Answer Update(const Json::Value& request) {
    const std::string printer = Text(request, "printer");
    if (printer.empty()) return Failure(400, "name a printer, or a printer scenario file");
    model_->host->SetPrinter(printer);
    return Changing(Report(),
                    [&](Report& report) { report.update_result = model_->session->UpdateNow(); });
  }

  Answer UnknownItem(const std::string& name) {
    return Failure(404, "no item \"" + name + "\" in model " + model_->name);
  }

  // The state as "show --json" gives it, read afresh. After a change that kept the model and
  // its items, only the items that differ from the state last sent are listed (`partial`), with
  // "partial": true: a model of thousands of items answers a change with the few it touched, and
  // the page keeps the rest.
  Answer State(Report report) {
    shown_.Capture(*model_->session);
    return State(std::move(report), shown_.snapshot());
  }
  Answer State(Report report, Snapshot snapshot, bool partial = false) {
    report.command = Command::kShow;
    report.requested_model = model_->name;
    report.model = model_->session->ModelName();
    report.archive = setup_.archive;
    report.store = model_->store ? model_->store->directory() : std::string();
    report.customisation = CustomisationInForce(model_->rcf_given, model_->store.get());
    report.saved_settings = model_->saved;
    report.extension_libraries = model_->session->ExtensionLibraries();
    Json::Value extra(Json::objectValue);
    if (partial) extra["partial"] = true;
    report.snapshot = std::move(snapshot);
    // The warnings of the model's opening ride along once, where the page shows them.
    if (!warnings_.empty()) extra["warnings"] = warnings_;
    warnings_.clear();
    std::ostringstream out;
    PrintJson(report, out);
    std::string text = out.str();
    const size_t brace = text.find('{');
    if (brace != std::string::npos) {
      for (const std::string& member : extra.getMemberNames()) {
        text.insert(brace + 1, "\"" + member + "\": " +
                                   Json::writeString(Json::StreamWriterBuilder(), extra[member]) +
                                   ",");
      }
    }
    return {200, text};
  }

  const Options& options_;
  const ServeSetup& setup_;
  const Api& api_;
  const std::vector<std::string> models_;
  std::unique_ptr<OpenModel> model_;
  // The state the page was last sent; not captured until a state is answered for the open model.
  LiveSnapshot shown_;
  std::string warnings_;
  std::mutex mutex_;
};

void SetCommonHeaders(httplib::Response& response) {
  // The token is in the page's address: it must not leave in a Referer header, and the page
  // loads nothing from elsewhere.
  response.set_header("Referrer-Policy", "no-referrer");
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("Cache-Control", "no-store");
  response.set_header("Content-Security-Policy",
                      "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
}

double ThreadCpuMilliseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

std::string Milliseconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

int ServeCommand(const Options& options, const ServeSetup& setup, std::ostream& out,
                 std::ostream& err) {
  auto fail = [&err](const std::string& message) {
    err << "capsdb: " << message << "\n";
    return 1;
  };
  if (const std::optional<std::string> problem = ArchiveProblem(setup.archive)) {
    return fail(*problem);
  }
  const std::optional<std::vector<std::string>> models = ListModels(setup.archive);
  if (!models || models->empty()) return fail("no models in the archive " + setup.archive);
  std::string error;
  std::unique_ptr<ArchiveFolder> folder;
  std::string library = setup.library;
  if (options.archive) {
    folder = ArchiveFolder::Create(library, *options.archive, &error);
    if (!folder) return fail(error);
    library = folder->LibraryPath();
  }
  const std::unique_ptr<Library> loaded = Library::Load(library, &error);
  if (!loaded) return fail(error);
  // Each change drops one snapshot of every item and takes another of the same size: keeping
  // the freed memory for it, rather than giving it back and faulting it in again, takes a
  // tenth off the processor time of a change at thousands of items.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  const std::string token = RandomToken();
  if (token.empty()) return fail("cannot read the system's random source");

  DialogServer dialog(options, setup, loaded->api(), *models);
  const std::string first = options.model.empty() ? models->front() : options.model;
  if (auto failure = dialog.Open(first, true)) return fail(*failure);

  // The signals that end the run are taken by one thread, which stops the server; blocked
  // before the server's threads start, so that they inherit the mask.
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  httplib::Server server;
  server.set_payload_max_length(1 << 20);
  // An answer goes out as headers, then body. With Nagle's algorithm the body waits for the
  // browser to acknowledge the headers, which it delays by up to 40 ms.
  server.set_tcp_nodelay(true);
  server.set_pre_routing_handler(
      [&token](const httplib::Request& request, httplib::Response& response) {
        const std::string given = request.has_param("token")
                                      ? request.get_param_value("token")
                                      : request.get_header_value("X-Capsdb-Token");
        SetCommonHeaders(response);
        if (SameToken(given, token)) return httplib::Server::HandlerResponse::Unhandled;
        response.status = 403;
        response.set_content("forbidden: use the address capsdb serve printed, with its token\n",
                             "text/plain");
        return httplib::Server::HandlerResponse::Handled;
      });
  server.Get("/", [&token](const httplib::Request&, httplib::Response& response) {
    response.set_content(Replace(kWebIndex, "TOKEN_PLACEHOLDER", token), "text/html");
  });
  server.Get("/app.js", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kWebScript, "text/javascript");
  });
  server.Get("/app.css", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kWebStyle, "text/css");
  });
  auto api = [&dialog](const httplib::Request& request, httplib::Response& response) {
    const auto started = std::chrono::steady_clock::now();
    const double cpu_started = ThreadCpuMilliseconds();
    const Answer answer = dialog.Handle(request.path, request.body);
    // What the answer cost here, in elapsed and in processor time, so that the browser's own
    // timing of a change can tell the server's part from its own.
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - started;
    response.set_header("Server-Timing",
                        "answer;dur=" + Milliseconds(elapsed.count()) +
                            ", cpu;dur=" + Milliseconds(ThreadCpuMilliseconds() - cpu_started));
    response.status = answer.status;
    // With its charset named, the type is one cpp-httplib does not compress: on loopback that
    // gains nothing, and brotli at its highest quality takes seconds over the megabytes of state
    // of a model of thousands of items.
    response.set_content(answer.body, "application/json; charset=utf-8");
  };
  server.Get("/api/models", api);
  server.Get("/api/state", api);
  server.Post("/api/(open|set|reset|batch|update)", api);

  int port = options.port.value_or(0);
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port <= 0) {
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    return fail("cannot listen on 127.0.0.1" +
                (options.port ? ":" + std::to_string(*options.port) : std::string()));
  }
  std::atomic<bool> listen_ended{false};
  std::thread stopper([&server, &stops, &listen_ended] {
    int signal = 0;
    sigwait(&stops, &signal);
    // A stop before the server runs would be lost: wait until it runs, or has ended.
    while (!server.is_running() && !listen_ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server.stop();
  });
  out << "http://127.0.0.1:" << port << "/?token=" << token << std::endl;
  err << "capsdb: serving " << first << "; Ctrl-C stops\n";
  const bool listened = server.listen_after_bind();
  listen_ended = true;
  // When the server ended by itself, the stopper still waits: wake it.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return listened ? 0 : 1;
}

}  // namespace capsdb::tool
