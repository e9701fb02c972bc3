/*
 * Runs the tool in two ways. Run and Bash build a quoted shell command and wait for it through
 * RunCommand, which gathers output, errors and status; Start forks a background process and hands
 * it to a ToolProcess, which stops and reaps it. Both send standard error to a file under the
 * sandbox root, so the sandbox must outlive the use of those errors.
 */
#include "support/tool_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Inside single quotes the shell takes all text literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'. Empty text becomes '', so an empty
// argument is still passed.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

ToolSandbox::ToolSandbox() {
  std::string pattern = (fs::temp_directory_path() / "capsdb_tool_sandbox-XXXXXX").string();
  // mkdtemp writes the chosen name over the XXXXXX in place; root_ stays empty when it fails.
  if (mkdtemp(pattern.data())) root_ = pattern;
  temporary_ = root_ / "tmp";
  std::error_code ignored;
  fs::create_directories(temporary_, ignored);
}

ToolSandbox::~ToolSandbox() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

std::string ToolPath() { return kTool; }

ToolRun ToolSandbox::Bash(const std::string& script,
                          const std::vector<std::string>& arguments) const {
  // The last word becomes $0 of the script, so the arguments begin at $1.
  std::string command = "env TMPDIR=" + Quoted(temporary_.string()) +
                        " CAPSDB_TOOL=" + Quoted(kTool) + " bash -c " + Quoted(script) + " bash";
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  return RunCommand(command);
}

ToolRun ToolSandbox::Run(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment,
                         const std::string& stdout_target) const {
  std::string command = "env";
  // These come first because env accepts -u only before its settings. TMPDIR follows them, so the
  // sandbox's folder wins over one given here.
  for (const std::string& setting : environment) command += " " + Quoted(setting);
  command += " TMPDIR=" + Quoted(temporary_.string()) + " " + Quoted(kTool);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  // With this redirection nothing reaches the pipe, and the result's out stays empty.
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
  // Reads to the end before pclose, so a tool with much output cannot block on a full pipe.
  // Appending by length keeps zero bytes.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
  const int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  // Read after pclose, when the command has finished writing. Each run overwrites this file.
  result.err = ReadFileBytes(err_file);
  return result;
}

std::unique_ptr<ToolProcess> ToolSandbox::Start(const std::vector<std::string>& arguments,
                                                int timeout_seconds) const {
  // The constructor is private and open to ToolSandbox as a friend, which std::make_unique is not.
  std::unique_ptr<ToolProcess> process(new ToolProcess());
  process->errors_ = root_ / "background_stderr.txt";
  // Everything the child needs is made before fork, so that it only calls exec-safe functions.
  std::vector<std::string> words = {kTool};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, which must not change until execve. The same
  // holds for environment below.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = {"TMPDIR=" + temporary_.string()};
  for (char** variable = environ; *variable; ++variable) {
    // Drops an inherited TMPDIR so that the child sees only the sandbox's.
    if (std::string(*variable).rfind("TMPDIR=", 0) != 0) environment.push_back(*variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const std::string errors = process->errors_.string();
  int pipe_ends[2];
  // Close-on-exec keeps the pipe's own descriptors out of the tool; the copies dup2 makes lack the
  // flag and survive as 1 and 2.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return nullptr;
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    return nullptr;
  }
  if (pid == 0) {
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit skips the parent's exit handlers and buffered streams. A failed exec thus shows as an
    // empty first line and status 127, not as null.
    if (err < 0 || dup2(pipe_ends[1], 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held the write end, read would never report the end of output.
  close(pipe_ends[1]);
  process->pid_ = pid;
  process->out_ = pipe_ends[0];
  // The first line, byte by byte, so that nothing after it is taken from the pipe.
  for (char c;;) {
    pollfd ready{process->out_, POLLIN, 0};
    if (poll(&ready, 1, timeout_seconds * 1000) <= 0) break;
    if (read(process->out_, &c, 1) != 1 || c == '\n') break;
    process->first_line_ += c;
  }
  return process;
}

ToolProcess::~ToolProcess() {
  Stop();
  // Closed only after the process has ended, so output written during shutdown does not raise
  // SIGPIPE.
  if (out_ >= 0) close(out_);
}

// A further call finds pid_ cleared and answers the stored status, so the destructor may follow an
// explicit Stop.
int ToolProcess::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Bounded: a process that does not stop within 20 s is killed and counts as failed.
    int status = 0;
    pid_t ended = 0;
    // waitpid answers 0 while the process runs; 2000 tries of 10 ms make the 20 s.
    for (int tries = 0; tries < 2000 && (ended = waitpid(pid_, &status, WNOHANG)) == 0; ++tries) {
      usleep(10000);
    }
    if (ended == 0) {
      kill(pid_, SIGKILL);
      // Waits without a limit to reap the killed process; status_ stays -1, as it does when
      // SIGTERM itself ended it.
      waitpid(pid_, &status, 0);
    } else if (ended == pid_ && WIFEXITED(status)) {
      status_ = WEXITSTATUS(status);
    }
    pid_ = -1;
  }
  return status_;
}

std::string ToolProcess::Errors() const { return ReadFileBytes(errors_); }

bool ToolSandbox::TemporaryFolderIsEmpty() const {
  std::error_code code;
  // A folder that cannot be read, or is gone, counts as not empty.
  return fs::is_empty(temporary_, code) && !code;
}

std::string ReadFileBytes(const fs::path& path) {
  // A file that cannot be opened reads as empty.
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
  // A final newline adds no extra line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
  // and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(text);
  // EXPECT lets the function go on and return a value, which ASSERT does not allow in a non-void
  // function.
  EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors << "\n" << text;
  return root;
}

// The pointer leads into items, which must outlive it. The first of several equal names wins.
const Json::Value* FindNamed(const Json::Value& items, const std::string& name) {
  for (const Json::Value& item : items) {
    if (item["name"].asString() == name) return &item;
  }
  return nullptr;
}

}  // namespace capsdb::testing
