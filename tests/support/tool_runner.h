// Runs the built capsdb tool in a private folder, as a user would from a shell: arguments,
// environment, standard output and error, exit status. ToolSandbox owns its folder (removed when
// destroyed) and points TMPDIR at a folder of its own, so that a temporary folder the tool leaves
// behind can be seen.
#ifndef CAPSDB_TESTS_SUPPORT_TOOL_RUNNER_H_
#define CAPSDB_TESTS_SUPPORT_TOOL_RUNNER_H_

#include <filesystem>
#include <string>
#include <vector>

namespace capsdb::testing {

struct ToolRun {
  int status = -1;  // exit status; -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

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

// The built tool's path.
std::string ToolPath();

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
std::vector<std::string> TextLines(const std::string& text);

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_TOOL_RUNNER_H_
