#include "library.h"

#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "capsdb/base/platform.h"

namespace capsdb::tool {

namespace fs = std::filesystem;

namespace {

// What the signal handler removes when a run is interrupted while an archive folder exists.
// Fixed buffers, because the handler may only make async-signal-safe calls.
char g_link_paths[3][PATH_MAX];
char g_folder_path[PATH_MAX];
volatile sig_atomic_t g_cleanup_armed = 0;
constexpr int kCleanupSignals[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM};
struct sigaction g_previous_actions[4];

void RemoveFolderAndReraise(int signal_number) {
  if (g_cleanup_armed) {
    unlink(g_link_paths[0]);
    unlink(g_link_paths[1]);
    unlink(g_link_paths[2]);
    rmdir(g_folder_path);
  }
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

bool CopyPath(const std::string& path, char* buffer) {
  if (path.size() >= PATH_MAX) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

void ArmCleanup(const std::string& folder, const std::string& first, const std::string& second,
                const std::string& third) {
  if (!CopyPath(folder, g_folder_path) || !CopyPath(first, g_link_paths[0]) ||
      !CopyPath(second, g_link_paths[1]) || !CopyPath(third, g_link_paths[2])) {
    return;
  }
  g_cleanup_armed = 1;
  struct sigaction action = {};
  action.sa_handler = &RemoveFolderAndReraise;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
    sigaction(kCleanupSignals[i], &action, &g_previous_actions[i]);
  }
}

void DisarmCleanup() {
  if (!g_cleanup_armed) return;
  for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
    sigaction(kCleanupSignals[i], &g_previous_actions[i], nullptr);
  }
  g_cleanup_armed = 0;
}

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's exit scan can crash on a library unmapped earlier in the process, so sanitized
// builds keep it mapped after dlclose.
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#else
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;
#endif

}  // namespace

std::unique_ptr<Library> Library::Load(const std::string& path, std::string* error) {
  // A name without "/" would send dlopen through the search path instead of this file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* module = dlopen(file.c_str(), kOpenFlags);
  if (!module) {
    const char* reason = dlerror();
    *error = "cannot load " + path + (reason ? std::string(": ") + reason : std::string());
    return nullptr;
  }
  std::unique_ptr<Library> library(new Library(module, file));
#define CAPSDB_TOOL_RESOLVE(name)                                                  \
  library->api_.name =                                                             \
      reinterpret_cast<decltype(library->api_.name)>(dlsym(module, "CDB_" #name)); \
  if (!library->api_.name) {                                                       \
    *error = path + " does not export CDB_" #name;                                 \
    return nullptr;                                                                \
  }
  CAPSDB_TOOL_FUNCTIONS(CAPSDB_TOOL_RESOLVE)
#undef CAPSDB_TOOL_RESOLVE
  return library;
}

Library::~Library() { dlclose(module_); }

std::unique_ptr<ArchiveFolder> ArchiveFolder::Create(const std::string& library,
                                                     const std::string& archive,
                                                     std::string* error) {
  std::error_code code;
  if (!fs::is_regular_file(archive, code) || access(archive.c_str(), R_OK) != 0) {
    *error = "cannot read the archive " + archive;
    return nullptr;
  }
  // Links must name absolute targets to work from inside the folder. Symbolic links on the
  // way stay as they are: the library is looked up exactly as the user named it.
  const fs::path library_target = fs::absolute(library, code);
  const fs::path archive_target = code ? fs::path() : fs::absolute(archive, code);
  if (code) {
    *error = "cannot resolve " + library + " or " + archive + ": " + code.message();
    return nullptr;
  }
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/capsdb-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *error = "cannot create a temporary folder from " + pattern;
    return nullptr;
  }
  std::unique_ptr<ArchiveFolder> folder(new ArchiveFolder(pattern));
  ArmCleanup(folder->folder_, folder->LibraryPath(), folder->ArchivePath(),
             folder->DeviceLinkPath());
  fs::create_symlink(library_target, folder->LibraryPath(), code);
  if (!code) fs::create_symlink(archive_target, folder->ArchivePath(), code);
  // The library looks for its device link library beside itself, so it follows the library
  // into the folder when there is one.
  const fs::path device_link = DeviceLinkPathFor(library_target.string());
  if (!code && !device_link.empty() && fs::exists(device_link)) {
    fs::create_symlink(device_link, folder->DeviceLinkPath(), code);
  }
  if (code) {
    *error = "cannot link the library and archive in " + pattern + ": " + code.message();
    return nullptr;
  }
  return folder;
}

ArchiveFolder::~ArchiveFolder() {
  // Only the two links and the folder: never follow them into what they point at.
  std::error_code ignored;
  fs::remove(LibraryPath(), ignored);
  fs::remove(ArchivePath(), ignored);
  fs::remove(DeviceLinkPath(), ignored);
  fs::remove(folder_, ignored);
  DisarmCleanup();
}

std::string DefaultLibraryPath() {
  std::error_code code;
  const fs::path self = fs::read_symlink("/proc/self/exe", code);
  if (code || self.empty()) return {};
  // The build tree keeps bin/ and lib/ side by side; an installed tool looks in its libdir.
  const fs::path built = self.parent_path().parent_path() / "lib" / "libvomelqcd.so";
  if (fs::exists(built, code)) return built.string();
  return (self.parent_path() / CAPSDB_LIBDIR_FROM_BINDIR / "libvomelqcd.so")
      .lexically_normal()
      .string();
}

std::string DeviceLinkPathFor(const std::string& library) {
  // The library's own rule, so that a versioned name finds the same device link library.
  return capsdb::platform::DeviceLinkLibraryPathFor(library);
}

std::string LibraryFileVersion(const std::string& library) {
  std::error_code code;
  const std::string name = fs::canonical(library, code).filename().string();
  if (code) return {};
  const size_t suffix = name.rfind(".so.");
  return suffix == std::string::npos ? std::string() : name.substr(suffix + 4);
}

std::string ArchivePathFor(const std::string& library) {
  // The library's own rule, so that a versioned name ("libvomelqcd.so.1") finds the same file.
  return capsdb::platform::ArchivePathFor(library);
}

}  // namespace capsdb::tool
