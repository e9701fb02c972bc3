/*
 * Opens a companion library through the platform's dynamic loader, or through the test opener when
 * one is installed, and wraps it so that destroying the result releases it.
 */
#include "capsdb/device/companion_loader.h"

#include <utility>

#include "capsdb/base/platform.h"

namespace capsdb {

namespace {

class LoadedLibrary : public CompanionLibrary {
 public:
  explicit LoadedLibrary(std::unique_ptr<platform::DynamicLibrary> library)
      : library_(std::move(library)) {}
  void* Symbol(const char* name) const override { return library_->Symbol(name); }

 private:
  std::unique_ptr<platform::DynamicLibrary> library_;
};

// A function-local static is built on first use, so other static initialisers can call this at any
// time.
CompanionOpener& TestOpener() {
  static CompanionOpener opener;
  return opener;
}

}  // namespace

std::unique_ptr<CompanionLibrary> OpenCompanionLibrary(const std::string& path) {
  // An empty path is refused before either opener sees it.
  if (path.empty()) return nullptr;
  if (TestOpener()) return TestOpener()(path);
  std::unique_ptr<platform::DynamicLibrary> library = platform::DynamicLibrary::Open(path);
  if (!library) return nullptr;
  return std::make_unique<LoadedLibrary>(std::move(library));
}

void SetCompanionOpenerForTesting(CompanionOpener opener) { TestOpener() = std::move(opener); }

}  // namespace capsdb
