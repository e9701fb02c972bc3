// Runs the built capsdb tool in a private folder, as a user would from a shell: arguments,
// environment, standard output and error, exit status; and reads what it printed as JSON.
// ToolSandbox owns its folder (removed when destroyed) and points TMPDIR at a folder of its own,
// so that a temporary folder the tool leaves behind can be seen.
#ifndef CAPSDB_TESTS_SUPPORT_TOOL_RUNNER_H_
#define CAPSDB_TESTS_SUPPORT_TOOL_RUNNER_H_

#include <json/json.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace capsdb::testing {

struct ToolRun {
  int status = -1;  // exit status; -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

class ToolProcess;

class ToolSandbox {
 public:
  ToolSandbox();
  ~ToolSandbox();
  ToolSandbox(const ToolSandbox&) = delete;
  ToolSandbox& operator=(const ToolSandbox&) = delete;

  // environment holds arguments for env: any "-u NAME" first, then NAME=VALUE settings.
  // stdout_target, when not empty, replaces the pipe (e.g. "/dev/full").
  ToolRun Run(const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment = {},
              const std::string& stdout_target = "") const;

  // Starts the tool in the background (capsdb serve) with the sandbox's TMPDIR, and waits up to
  // timeout_seconds for its first line of standard output; null when it could not start.
  std::unique_ptr<ToolProcess> Start(const std::vector<std::string>& arguments,
                                     int timeout_seconds = 30) const;

  // Runs a bash script with the arguments as $1...; CAPSDB_TOOL names the built tool.
  ToolRun Bash(const std::string& script, const std::vector<std::string>& arguments = {}) const;

  const std::filesystem::path& root() const { return root_; }
  // Whether the tool's TMPDIR is empty again.
  bool TemporaryFolderIsEmpty() const;

 private:
  ToolRun RunCommand(std::string command) const;

  std::filesystem::path root_;
  std::filesystem::path temporary_;
};

// A tool run that goes on in the background. It owns the process: destroying it ends the
// process with SIGTERM and waits for it. Standard error goes to a file in the sandbox.
class ToolProcess {
 public:
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  // The first line the tool printed, without its newline; empty if it printed none in time.
  const std::string& first_line() const { return first_line_; }
  // Ends the process with SIGTERM and answers its exit status (-1 when it did not exit).
  int Stop();
  // What it printed on standard error so far.
  std::string Errors() const;

 private:
  friend class ToolSandbox;
  ToolProcess() = default;

  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  std::string first_line_;
  std::filesystem::path errors_;
};

// The built tool's path.
std::string ToolPath();

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
std::vector<std::string> TextLines(const std::string& text);

// The JSON text the tool printed; a test failure that shows the text, and a null value, when it
// does not parse.
Json::Value ParseJson(const std::string& text);
// The entry of a JSON array whose "name" member is the name; null when there is none.
const Json::Value* FindNamed(const Json::Value& items, const std::string& name);

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_TOOL_RUNNER_H_
