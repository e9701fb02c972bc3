// The Linux implementation of the platform layer: dladdr/dlopen for modules, glibc iconv for
// code pages, the locale's LC_MEASUREMENT for the measurement system.

#include <dlfcn.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "capsdb/base/platform.h"

namespace capsdb::platform {

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr char kUtf16Native[] = "UTF-16LE";
#else
constexpr char kUtf16Native[] = "UTF-16BE";
#endif

constexpr char kAsciiCodeset[] = "ANSI_X3.4-1968";
constexpr char16_t kReplacementCharacter = 0xFFFD;

thread_local std::string ansi_codeset_override;
thread_local std::optional<Measurement> measurement_override;
thread_local std::string module_path_override;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Iconv descriptors are costly to open, and validation converts many short strings, so each
// thread keeps the ones it used last: enough for both directions of every code page a chartype
// can name, with room to spare.
class ConverterCache {
 public:
  ConverterCache() = default;
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;
  ~ConverterCache() {
    for (Entry& entry : entries_) iconv_close(entry.descriptor);
  }

  // A descriptor in its initial state, or null when iconv does not know one of the codesets.
  iconv_t* Get(const std::string& to, const std::string& from) {
    for (Entry& entry : entries_) {
      if (entry.to == to && entry.from == from) {
        iconv(entry.descriptor, nullptr, nullptr, nullptr, nullptr);
        return &entry.descriptor;
      }
    }
    iconv_t descriptor = iconv_open(to.c_str(), from.c_str());
    if (descriptor == reinterpret_cast<iconv_t>(-1)) return nullptr;
    if (entries_.size() == kCapacity) {
      iconv_close(entries_.front().descriptor);
      entries_.erase(entries_.begin());
    }
    entries_.push_back(Entry{to, from, descriptor});
    return &entries_.back().descriptor;
  }

 private:
  static constexpr size_t kCapacity = 32;
  struct Entry {
    std::string to;
    std::string from;
    iconv_t descriptor;
  };
  std::vector<Entry> entries_;
};

thread_local ConverterCache converter_cache;

std::string ThreadAnsiCodeset() {
  if (!ansi_codeset_override.empty()) return ansi_codeset_override;
  locale_t locale = uselocale(static_cast<locale_t>(0));
  // nl_langinfo_l does not accept LC_GLOBAL_LOCALE; a thread without a locale of its own
  // follows the global one, which nl_langinfo reads.
  const char* codeset =
      locale == LC_GLOBAL_LOCALE ? nl_langinfo(CODESET) : nl_langinfo_l(CODESET, locale);
  return codeset != nullptr && *codeset != '\0' ? codeset : kAsciiCodeset;
}

// The iconv name of a code page, and whether ASCII text passes through it unchanged.
bool CodesetFor(int code_page, std::string* codeset, bool* ascii_transparent) {
  static constexpr std::pair<int, const char*> kCodePages[] = {
      {932, "CP932"},   {1252, "CP1252"},  {1250, "CP1250"}, {1253, "CP1253"},
      {1251, "CP1251"}, {1254, "CP1254"},  {1257, "CP1257"}, {51936, "EUC-CN"},
      {950, "CP950"},   {51949, "EUC-KR"}, {65001, "UTF-8"},
  };
  if (code_page == kThreadAnsiCodePage) {
    *codeset = ThreadAnsiCodeset();
    // Locale codesets other than these may give ASCII bytes other meanings (Shift_JIS's yen).
    *ascii_transparent = *codeset == "UTF-8" || *codeset == kAsciiCodeset ||
                         codeset->compare(0, 9, "ISO-8859-") == 0;
    return true;
  }
  for (const auto& [number, name] : kCodePages) {
    if (number == code_page) {
      *codeset = name;
      *ascii_transparent = true;
      return true;
    }
  }
  return false;
}

bool IsAscii(const char16_t* units, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (units[i] >= 0x80) return false;
  }
  return true;
}

bool IsAscii(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

// Runs iconv over the whole input into *out, growing it as needed. On input it cannot convert,
// |substitute| appends a replacement and says how many input bytes to skip.
template <typename Output, typename Substitute>
bool RunIconv(iconv_t descriptor, const char* input, size_t input_bytes, Output* out,
              Substitute substitute) {
  using Unit = typename Output::value_type;
  out->assign(input_bytes / sizeof(Unit) + 16, Unit());
  size_t used_bytes = 0;
  char* in = const_cast<char*>(input);
  size_t in_left = input_bytes;
  bool flushing = false;
  while (true) {
    char* out_start = reinterpret_cast<char*>(&(*out)[0]);
    size_t out_capacity = out->size() * sizeof(Unit);
    char* out_next = out_start + used_bytes;
    size_t out_left = out_capacity - used_bytes;
    size_t result = flushing ? iconv(descriptor, nullptr, nullptr, &out_next, &out_left)
                             : iconv(descriptor, &in, &in_left, &out_next, &out_left);
    int error = errno;
    used_bytes = out_capacity - out_left;
    if (result != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;  // Writes a closing shift sequence for stateful codesets.
      continue;
    }
    if (error == E2BIG) {
      out->resize(out->size() * 2);
      continue;
    }
    if (flushing || (error != EILSEQ && error != EINVAL)) return false;
    Unit replacement;
    size_t skip = substitute(in, in_left, &replacement);
    if (out_left < sizeof(Unit)) out->resize(out->size() * 2);
    (*out)[used_bytes / sizeof(Unit)] = replacement;
    used_bytes += sizeof(Unit);
    in += skip;
    in_left -= skip;
  }
  out->resize(used_bytes / sizeof(Unit));
  return true;
}

void AppendUtf8(char16_t unit, std::string* out) {
  if (unit < 0x80) {
    out->push_back(static_cast<char>(unit));
  } else if (unit < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (unit >> 6)));
    out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out->push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  }
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string ModulePath() {
  if (!module_path_override.empty()) return module_path_override;
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr) {
    return std::string();
  }
  return info.dli_fname;
}

// "libx.so.1" and "libx.so.1.2.0" name the same module as "libx.so": a version suffix of
// dot-separated numbers after the last ".so" of the file name is dropped.
std::string WithoutSoVersion(const std::string& module_path) {
  const size_t name_start = module_path.rfind('/') + 1;  // npos + 1 == 0
  const size_t so = module_path.rfind(".so");
  if (so == std::string::npos || so < name_start) return module_path;
  size_t at = so + 3;
  if (at == module_path.size()) return module_path;
  while (at < module_path.size()) {
    if (module_path[at] != '.') return module_path;
    size_t digits = at + 1;
    while (digits < module_path.size() && module_path[digits] >= '0' &&
           module_path[digits] <= '9') {
      ++digits;
    }
    if (digits == at + 1) return module_path;
    at = digits;
  }
  return module_path.substr(0, so + 3);
}

std::string ArchivePathFor(const std::string& versioned_path) {
  const std::string module_path = WithoutSoVersion(versioned_path);
  size_t at = module_path.rfind(".so");
  if (at == std::string::npos) return module_path;
  return module_path.substr(0, at) + ".psz" + module_path.substr(at + 3);
}

std::string DeviceLinkLibraryPathFor(const std::string& versioned_path) {
  const std::string module_path = WithoutSoVersion(versioned_path);
  if (module_path.size() < 5) return std::string();
  return module_path.substr(0, module_path.size() - 5) + "cb.so";
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& path) {
  // dlopen("") would hand back the main program.
  if (path.empty()) return nullptr;
  int flags = RTLD_NOW | RTLD_LOCAL;
#if defined(__SANITIZE_ADDRESS__)
  // LeakSanitizer's exit-time scan trips over libraries that were unmapped earlier; under the
  // sanitizers an unloaded library stays mapped.
  flags |= RTLD_NODELETE;
#endif
  void* handle = dlopen(path.c_str(), flags);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { dlclose(handle_); }

void* DynamicLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

bool FromUtf16(const std::u16string& text, int code_page, std::string* out) {
  std::string codeset;
  bool ascii_transparent = false;
  if (!CodesetFor(code_page, &codeset, &ascii_transparent)) return false;
  if (ascii_transparent && IsAscii(text.data(), text.size())) {
    out->assign(text.begin(), text.end());
    return true;
  }
  iconv_t* descriptor = converter_cache.Get(codeset, kUtf16Native);
  if (descriptor == nullptr) return false;
  // Iconv stops at a character the codeset lacks or at an unpaired surrogate: either becomes
  // one '?', never a best-fit look-alike.
  auto substitute = [](const char* in, size_t in_left, char* replacement) -> size_t {
    *replacement = '?';
    char16_t units[2] = {0, 0};
    std::memcpy(units, in, in_left >= 4 ? 4 : 2);
    return in_left >= 4 && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]) ? 4 : 2;
  };
  return RunIconv(*descriptor, reinterpret_cast<const char*>(text.data()),
                  text.size() * sizeof(char16_t), out, substitute);
}

bool ToUtf16(const std::string& bytes, int code_page, std::u16string* out) {
  std::string codeset;
  bool ascii_transparent = false;
  if (!CodesetFor(code_page, &codeset, &ascii_transparent)) return false;
  if (ascii_transparent && IsAscii(bytes.data(), bytes.size())) {
    out->assign(bytes.begin(), bytes.end());
    return true;
  }
  iconv_t* descriptor = converter_cache.Get(kUtf16Native, codeset);
  if (descriptor == nullptr) return false;
  auto substitute = [](const char*, size_t, char16_t* replacement) -> size_t {
    *replacement = kReplacementCharacter;
    return 1;
  };
  return RunIconv(*descriptor, bytes.data(), bytes.size(), out, substitute);
}

bool AnsiByteLength(const std::u16string& text, size_t* length) {
  std::string bytes;
  if (!FromUtf16(text, kThreadAnsiCodePage, &bytes)) return false;
  *length = bytes.size();
  return true;
}

std::string Utf8FromUnits(const std::u16string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char16_t unit : text) AppendUtf8(unit, &out);
  return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      const char32_t code_point =
          0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
      ++i;
    } else {
      AppendUtf8(unit, &out);
    }
  }
  return out;
}

std::u16string Utf16FromUtf8(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    unsigned char lead = bytes[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // The sequence length, and the allowed range of the second byte, which rules out overlong
    // forms and values above U+10FFFF. Encoded surrogate halves (ED A0..BF) are allowed: they
    // are how separately encoded halves come back.
    size_t length = 0;
    unsigned char second_min = 0x80, second_max = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) second_min = 0xA0;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) second_min = 0x90;
      if (lead == 0xF4) second_max = 0x8F;
    }
    // An ill-formed sequence is replaced by one U+FFFD for its longest valid-looking prefix.
    size_t valid = length == 0 ? 0 : 1;
    if (valid == 1 && i + 1 < size && bytes[i + 1] >= second_min && bytes[i + 1] <= second_max) {
      valid = 2;
      while (valid < length && i + valid < size && IsContinuation(bytes[i + valid])) ++valid;
    }
    if (length == 0 || valid < length) {
      out.push_back(kReplacementCharacter);
      i += valid == 0 ? 1 : valid;
      continue;
    }
    uint32_t code_point = lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) code_point = (code_point << 6) | (bytes[i + k] & 0x3F);
    if (code_point >= 0x10000) {
      code_point -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | (code_point >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (code_point & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code_point));
    }
    i += length;
  }
  return out;
}

namespace {

// The measurement the user's locale gives; nullopt when it cannot be built. glibc shares loaded
// locale data between threads under a lock of its own, which thread checkers cannot see: one
// build at a time makes the sharing visible within this copy of the library, and the thread
// check's suppressions cover a second copy loaded beside it, which has a lock of its own. Out of
// line, so that UserMeasurement shows in the reports those suppressions name.
__attribute__((noinline)) std::optional<Measurement> MeasurementOfUserLocale() {
  static std::mutex building;
  std::lock_guard<std::mutex> lock(building);
  locale_t locale = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return std::nullopt;
  Measurement result = Measurement::kUnknown;
  const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
  if (value != nullptr) {
    if (value[0] == 1) result = Measurement::kMetric;
    if (value[0] == 2) result = Measurement::kInch;
  }
  freelocale(locale);
  return result;
}

}  // namespace

Measurement UserMeasurement() {
  if (measurement_override) return *measurement_override;
  // Building the user's locale costs about a microsecond and a pass may ask once per constraint,
  // so the answer is kept while the variables that choose the locale stay the same. A locale
  // that could not be built is asked for again next time.
  thread_local std::string cached_key;
  thread_local std::optional<Measurement> cached;
  std::string key;
  for (const char* variable : {"LC_ALL", "LC_MEASUREMENT", "LANG", "LOCPATH"}) {
    const char* value = std::getenv(variable);
    key += value ? value : "";
    key += '\0';
  }
  if (cached && key == cached_key) return *cached;
  std::optional<Measurement> result = MeasurementOfUserLocale();
  if (!result) return Measurement::kUnknown;
  cached_key = std::move(key);
  cached = result;
  return *result;
}

void SetThreadAnsiCodesetForTesting(const std::string& iconv_name) {
  ansi_codeset_override = iconv_name;
}

void SetThreadMeasurementForTesting(std::optional<Measurement> measurement) {
  measurement_override = measurement;
}

void SetThreadModulePathForTesting(const std::string& path) { module_path_override = path; }

std::mutex& ProcessLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace capsdb::platform
