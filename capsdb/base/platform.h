// The operating-system services capsdb needs, behind one small interface.
//
// A port to another system provides exactly these functions (platform_linux.cc is the Linux
// one): the library's own file path, dynamic loading, code-page conversions, the user's
// measurement system and the process-wide lock. Nothing else in the library includes system
// headers such as dlfcn.h, iconv.h or langinfo.h.
#ifndef CAPSDB_BASE_PLATFORM_H_
#define CAPSDB_BASE_PLATFORM_H_

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace capsdb::platform {

// The file path of the module that holds the library, as the dynamic loader reports it (a
// module loaded through a symbolic link reports the link). Empty when it cannot be found.
std::string ModulePath();

// Both rules below first drop a version suffix after ".so" in the file name ("libx.so.1",
// "libx.so.1.2.0" count as "libx.so"), so a module loaded through its versioned name finds the
// same files.
std::string WithoutSoVersion(const std::string& module_path);

// The description archive next to a module: the last ".so" of the path becomes ".psz"; a path
// without ".so" is returned unchanged.
std::string ArchivePathFor(const std::string& module_path);

// The device link library next to a module: the last 5 characters become "cb.so"; empty for a
// path shorter than 5 characters.
std::string DeviceLinkLibraryPathFor(const std::string& module_path);

// The device-management client, found by the dynamic loader's usual search.
inline constexpr char kDeviceClientLibrary[] = "libDVMApi.so";

// A loaded shared library; unloaded when destroyed.
class DynamicLibrary {
 public:
  // Null when the library cannot be loaded.
  static std::unique_ptr<DynamicLibrary> Open(const std::string& path);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// Code page 3 stands for the calling thread's ANSI code page (its locale's codeset).
inline constexpr int kThreadAnsiCodePage = 3;

// Converts UTF-16 to a code page. A character the code page cannot represent becomes one '?'
// byte. False when the code page is unknown or the input is not convertible at all.
bool FromUtf16(const std::u16string& text, int code_page, std::string* out);
// Converts bytes of a code page to UTF-16. Invalid sequences become U+FFFD. False when the code
// page is unknown.
bool ToUtf16(const std::string& bytes, int code_page, std::u16string* out);

// The number of bytes the text takes in the thread's ANSI code page (no terminator); false when
// the conversion fails.
bool AnsiByteLength(const std::u16string& text, size_t* length);

// UTF-8 for the XML parser and JSON: each 16-bit code unit on its own, so that surrogate halves
// are encoded separately (1 to 3 bytes each).
std::string Utf8FromUnits(const std::u16string& text);
// UTF-8 for libxml2, which rejects separately encoded surrogate halves in expressions: a
// surrogate pair becomes one four-byte sequence, a lone half is encoded on its own.
std::string Utf8FromUtf16(std::u16string_view text);
// UTF-8 (including separately encoded surrogate halves) back to UTF-16; invalid bytes become
// U+FFFD.
std::u16string Utf16FromUtf8(const std::string& text);

// The user's measurement system.
enum class Measurement { kUnknown, kMetric, kInch };
Measurement UserMeasurement();

// Test seams: per-thread overrides of the ANSI codeset (an iconv name, empty to clear) and of
// the measurement system (nullopt to clear).
void SetThreadAnsiCodesetForTesting(const std::string& iconv_name);
void SetThreadMeasurementForTesting(std::optional<Measurement> measurement);
// Makes ModulePath answer this path on the calling thread (empty to clear), so that in-process
// tests can point the library at an archive of their own.
void SetThreadModulePathForTesting(const std::string& path);

// The process-wide lock around XML document loads and releases.
std::mutex& ProcessLock();

}  // namespace capsdb::platform

#endif  // CAPSDB_BASE_PLATFORM_H_
