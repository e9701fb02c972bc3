#include "support/tool_runner.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "support/test_paths.h"

namespace capsdb::testing {

namespace fs = std::filesystem;

namespace {

const std::string kTool = capsdb::testing::BinaryPath("/bin/capsdb");

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

ToolSandbox::ToolSandbox() {
  std::string pattern = (fs::temp_directory_path() / "capsdb_tool_sandbox-XXXXXX").string();
  if (mkdtemp(pattern.data())) root_ = pattern;
  temporary_ = root_ / "tmp";
  std::error_code ignored;
  fs::create_directories(temporary_, ignored);
}

ToolSandbox::~ToolSandbox() {
  std::error_code ignored;
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

std::string ToolPath() { return kTool; }

ToolRun ToolSandbox::Bash(const std::string& script,
                          const std::vector<std::string>& arguments) const {
  std::string command = "env TMPDIR=" + Quoted(temporary_.string()) +
                        " CAPSDB_TOOL=" + Quoted(kTool) + " bash -c " + Quoted(script) + " bash";
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  return RunCommand(command);
}

ToolRun ToolSandbox::Run(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment,
                         const std::string& stdout_target) const {
  std::string command = "env";
  for (const std::string& setting : environment) command += " " + Quoted(setting);
  command += " TMPDIR=" + Quoted(temporary_.string()) + " " + Quoted(kTool);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  if (!stdout_target.empty()) command += " >" + Quoted(stdout_target);
  return RunCommand(command);
}

ToolRun ToolSandbox::RunCommand(std::string command) const {
  const fs::path err_file = root_ / "stderr.txt";
  command += " 2>" + Quoted(err_file.string());
  ToolRun result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
  const int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.err = ReadFileBytes(err_file);
  return result;
}

bool ToolSandbox::TemporaryFolderIsEmpty() const {
  std::error_code code;
  return fs::is_empty(temporary_, code) && !code;
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace capsdb::testing
