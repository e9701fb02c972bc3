/*
 * Pins down the platform layer: library paths derived from a module path, dynamic loading,
 * conversion between UTF-16 and code pages or UTF-8, the user's measurement system and the
 * process-wide lock. Most tests run a table of cases through one function and compare the results,
 * as hex where bytes or code units matter. Some behaviour depends on per-thread overrides, the
 * thread locale or the environment, so these tests put that state back before they end. Several
 * start a second thread to show what is per thread and what is shared.
 */
#include "capsdb/base/platform.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace capsdb::platform {
namespace {

// Shows bytes as hex so that a failed comparison is readable.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  // The unsigned type keeps bytes from 0x80 up positive; with a signed char the shift would give a
  // negative index into kDigits.
  for (unsigned char byte : bytes) {
    if (!hex.empty()) hex += ' ';
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::string Hex(const std::u16string& units) {
  std::string hex;
  for (char16_t unit : units) {
    char buffer[8];
    // A unit takes at most a space, four digits and the terminator, six of the eight bytes.
    std::snprintf(buffer, sizeof buffer, "%s%04x", hex.empty() ? "" : " ", unsigned{unit});
    hex += buffer;
  }
  return hex;
}

// The last ".so" anywhere in the path is replaced, even in a directory name, and the match is
// case-sensitive. A tail made purely of dot-number groups is dropped with it: ".so.1.2.0" becomes
// ".psz". Any other tail stays whole, so ".so.1a" becomes ".psz.1a" and the empty group in
// ".so.1..2" keeps that tail too.
TEST(PlatformPaths, ArchivePathReplacesLastSoExactly) {
  struct Case {
    const char* module;
    const char* archive;
  } const kCases[] = {
      {"/opt/drv/libvomelqcd.so", "/opt/drv/libvomelqcd.psz"},
      {"/opt/x.so/libvomelqcd.so", "/opt/x.so/libvomelqcd.psz"},
      {"/opt/drv/libvomelqcd.so.1", "/opt/drv/libvomelqcd.psz"},
      {"/opt/drv/libvomelqcd.so.1.2.0", "/opt/drv/libvomelqcd.psz"},
      {"/opt/drv/libvomelqcd.so.1a", "/opt/drv/libvomelqcd.psz.1a"},
      {"/opt/drv/libvomelqcd.so.", "/opt/drv/libvomelqcd.psz."},
      {"/opt/drv/libvomelqcd.so.1..2", "/opt/drv/libvomelqcd.psz.1..2"},
      {"/opt/x.so.1/libvomelqcd", "/opt/x.psz.1/libvomelqcd"},
      {"/opt/drv/libvomelqcd.so.bak", "/opt/drv/libvomelqcd.psz.bak"},
      {"/opt/x.so/libvomelqcd", "/opt/x.psz/libvomelqcd"},
      {"/opt/drv/libvomelqcd.SO", "/opt/drv/libvomelqcd.SO"},
      {"/opt/drv/libvomelqcd", "/opt/drv/libvomelqcd"},
      {".so", ".psz"},
      {"", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ArchivePathFor(c.module), c.archive) << c.module;
  }
}

// A numeric version tail goes first, then the last five characters give way to "cb.so":
// "libvomelqcd.so.1" loses ".1", then "cd.so". The tail ".x" is no version, so there the five
// characters are ".so.x" and the "cd" survives, giving "libvomelqcdcb.so". A path shorter than
// five characters gives an empty result.
TEST(PlatformPaths, DeviceLinkLibraryReplacesLastFiveCharacters) {
  struct Case {
    const char* module;
    const char* link;
  } const kCases[] = {
      {"/opt/drv/libvomelqcd.so", "/opt/drv/libvomelqcb.so"},
      {"/opt/drv/libvomelqcd.so.1", "/opt/drv/libvomelqcb.so"},
      {"/opt/drv/libvomelqcd.so.1.0.0", "/opt/drv/libvomelqcb.so"},
      {"/opt/drv/libvomelqcd.so.x", "/opt/drv/libvomelqcdcb.so"},
      {"/opt/drv/libvomelqcd.so.1.2.0", "/opt/drv/libvomelqcb.so"},
      {"/opt/lib.so.1/libvomelqcd.so", "/opt/lib.so.1/libvomelqcb.so"},
      {"cd.so", "cb.so"},
      {"d.so", ""},
      {"", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(DeviceLinkLibraryPathFor(c.module), c.link) << c.module;
  }
}

TEST(PlatformPaths, ModulePathNamesTheFileHoldingTheLibrary) {
  // Linked statically into the test program, the library's module is the program itself.
  const std::string path = ModulePath();
  ASSERT_FALSE(path.empty());
  struct stat module_file {};
  struct stat program_file {};
  ASSERT_EQ(stat(path.c_str(), &module_file), 0) << path;
  ASSERT_EQ(stat("/proc/self/exe", &program_file), 0);
  // Inode and device together identify a file, so the check holds even if the two paths are
  // spelled differently.
  EXPECT_EQ(module_file.st_ino, program_file.st_ino);
  EXPECT_EQ(module_file.st_dev, program_file.st_dev);
}

TEST(PlatformDynamicLibrary, MissingOrEmptyPathGivesNull) {
  EXPECT_EQ(DynamicLibrary::Open("/nonexistent/libcapsdb_missing.so"), nullptr);
  EXPECT_EQ(DynamicLibrary::Open(""), nullptr);
}

TEST(PlatformDynamicLibrary, ResolvesExportedSymbols) {
  auto libm = DynamicLibrary::Open("libm.so.6");
  ASSERT_NE(libm, nullptr);
  // Symbol() yields an untyped address; the call is valid because the cast matches the function's
  // real C signature.
  auto cosine = reinterpret_cast<double (*)(double)>(libm->Symbol("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(libm->Symbol("capsdb_no_such_symbol"), nullptr);

  auto libc = DynamicLibrary::Open("libc.so.6");
  ASSERT_NE(libc, nullptr);
  auto length = reinterpret_cast<size_t (*)(const char*)>(libc->Symbol("strlen"));
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("capsdb"), 6u);
}

TEST(PlatformCodePages, FromUtf16) {
  struct Case {
    std::u16string text;
    int code_page;
    std::string bytes;
  } const kCases[] = {
      {u"", 1252, ""},
      {u"abc", 932, "abc"},
      {u"caf\u00e9 \u20ac", 1252, "caf\xe9 \x80"},
      {u"\u0151", 1250, "\xf5"},
      {u"\u03a9", 1253, "\xd9"},
      {u"\u0416", 1251, "\xc6"},
      {u"\u0131", 1254, "\xfd"},
      {u"\u0105", 1257, "\xe0"},
      {u"\u4e00\u4e8c\u4e09\u56db", 932, "\x88\xea\x93\xf1\x8e\x4f\x8e\x6c"},
      {u"\u4e2d", 51936, "\xd6\xd0"},
      {u"\u4e2d", 950, "\xa4\xa4"},
      {u"\uac00", 51949, "\xb0\xa1"},
      {u"\u00e9", 65001, "\xc3\xa9"},
      {u"\ufeffa", 65001, "\xef\xbb\xbf\x61"},  // A byte-order mark is kept as a character.
      // Whatever the code page lacks is one '?', never dropped and never a look-alike.
      {u"a\u4e00b", 1252, "a?b"},
      {u"\u0100\uff21", 1252, "??"},
      {u"\u0416\u00e9", 932, "\x84\x47?"},
      {u"x\U0001F600y", 1252, "x?y"},
      {u"x\U0001F600y", 65001, "x\xf0\x9f\x98\x80y"},
      // An unpaired surrogate half cannot be represented either.
      {std::u16string(u"a") + char16_t(0xD800) + u"b", 1252, "a?b"},
      {std::u16string(u"a") + char16_t(0xDC00) + u"b", 932, "a?b"},
      {std::u16string(u"a") + char16_t(0xD800), 1252, "a?"},
      {std::u16string(u"a") + char16_t(0xD800), 65001, "a?"},
  };
  for (const Case& c : kCases) {
    // The old content shows that the result replaces the string instead of being appended, even
    // for empty input.
    std::string bytes = "stale";
    ASSERT_TRUE(FromUtf16(c.text, c.code_page, &bytes)) << Hex(c.text) << " cp " << c.code_page;
    EXPECT_EQ(Hex(bytes), Hex(c.bytes)) << Hex(c.text) << " cp " << c.code_page;
  }
}

// A lone lead byte such as 0x88 in 932 counts as one bad byte. The b after \xfe is written \x62
// because a plain b would be read as another hex digit of the escape.
TEST(PlatformCodePages, ToUtf16) {
  struct Case {
    std::string bytes;
    int code_page;
    std::u16string text;
  } const kCases[] = {
      {"", 932, u""},
      {"plain", 1252, u"plain"},
      {"caf\xe9 \x80", 1252, u"caf\u00e9 \u20ac"},
      {"\x88\xea\x93\xf1\x8e\x4f\x8e\x6c", 932, u"\u4e00\u4e8c\u4e09\u56db"},
      {"\xb0\xa1", 51949, u"\uac00"},
      {"x\xf0\x9f\x98\x80", 65001, u"x\U0001F600"},
      {"\xef\xbb\xbf\x61", 65001, u"\ufeffa"},
      // Bytes that are no character of the code page become U+FFFD each.
      {"a\x88", 932, u"a\ufffd"},
      {"a\xff\xfe\x62", 65001, u"a\ufffd\ufffdb"},
      {"\x81", 1252, u"\ufffd"},
  };
  for (const Case& c : kCases) {
    std::u16string text = u"stale";
    ASSERT_TRUE(ToUtf16(c.bytes, c.code_page, &text)) << Hex(c.bytes) << " cp " << c.code_page;
    EXPECT_EQ(Hex(text), Hex(c.text)) << Hex(c.bytes) << " cp " << c.code_page;
  }
}

TEST(PlatformCodePages, UnknownCodePageFails) {
  std::string bytes;
  std::u16string text;
  EXPECT_FALSE(FromUtf16(u"a", 437, &bytes));
  EXPECT_FALSE(ToUtf16("a", 0, &text));
}

// Restores the calling thread's codeset override when a test ends, whatever it asserted.
class ThreadAnsiCodeset {
 public:
  explicit ThreadAnsiCodeset(const std::string& name) { SetThreadAnsiCodesetForTesting(name); }
  // Passes the same empty name whatever was set before, so an outer override would not come back:
  // do not nest these objects. Destroy each on the thread that created it, as the override is per
  // thread.
  ~ThreadAnsiCodeset() { SetThreadAnsiCodesetForTesting(""); }
};

TEST(PlatformCodePages, ThreadOverrideIsPerThread) {
  const std::u16string kanji = u"\u4e00\u4e8c\u4e09\u56db";
  std::string before;
  ASSERT_TRUE(FromUtf16(kanji, kThreadAnsiCodePage, &before));
  {
    ThreadAnsiCodeset cp932("CP932");
    size_t length = 0;
    ASSERT_TRUE(AnsiByteLength(kanji, &length));
    EXPECT_EQ(length, 8u);
    std::u16string text;
    ASSERT_TRUE(ToUtf16("\x88\xea", kThreadAnsiCodePage, &text));
    EXPECT_EQ(text, u"\u4e00");

    std::string other_thread;
    // This thread has no override, so it must get the same bytes as the conversion made before
    // CP932 was set.
    std::thread([&] { FromUtf16(kanji, kThreadAnsiCodePage, &other_thread); }).join();
    EXPECT_EQ(Hex(other_thread), Hex(before));
  }
  std::string after;
  ASSERT_TRUE(FromUtf16(kanji, kThreadAnsiCodePage, &after));
  EXPECT_EQ(Hex(after), Hex(before));
}

// The text has five code units but four characters, since U+1F600 is a surrogate pair. The pair
// counts as one '?', which gives 4 bytes.
TEST(PlatformCodePages, AnsiByteLengthCountsOneBytePerUnrepresentableCharacter) {
  ThreadAnsiCodeset cp1252("CP1252");
  size_t length = 0;
  ASSERT_TRUE(AnsiByteLength(u"\u00e9\u4e00\U0001F600z", &length));
  EXPECT_EQ(length, 4u);
}

TEST(PlatformCodePages, UnknownThreadCodesetFails) {
  ThreadAnsiCodeset bogus("CAPSDB-NO-SUCH-CODESET");
  std::string bytes;
  size_t length = 0;
  EXPECT_FALSE(FromUtf16(u"\u00e9", kThreadAnsiCodePage, &bytes));
  EXPECT_FALSE(AnsiByteLength(u"\u00e9", &length));
}

TEST(PlatformCodePages, ThreadCodePageFollowsTheThreadLocale) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8 == static_cast<locale_t>(0)) GTEST_SKIP() << "C.UTF-8 locale not available";
  locale_t previous = uselocale(utf8);
  std::string bytes;
  const bool converted = FromUtf16(u"\u00e9", kThreadAnsiCodePage, &bytes);
  // The old locale goes back before the new one is freed, because a locale in use must not be
  // freed. The assertion waits until after both steps, as a failing ASSERT leaves the test at
  // once.
  uselocale(previous);
  freelocale(utf8);
  ASSERT_TRUE(converted);
  EXPECT_EQ(Hex(bytes), Hex("\xc3\xa9"));
}

// The cases sit at the length limits: U+07FF is the last unit with two bytes, U+0800 the first
// with three. The zero unit is built by count because a literal would end at it.
TEST(PlatformUtf8, EachCodeUnitIsEncodedOnItsOwn) {
  struct Case {
    std::u16string units;
    std::string utf8;
  } const kCases[] = {
      {u"", ""},
      {u"A~", "A~"},
      {std::u16string(1, u'\0'), std::string(1, '\0')},
      {u"\u00e9\u07ff", "\xc3\xa9\xdf\xbf"},
      {u"\u0800\u4e00\uffff", "\xe0\xa0\x80\xe4\xb8\x80\xef\xbf\xbf"},
      // A surrogate pair stays two units: two 3-byte sequences, not one 4-byte sequence.
      {u"\U0001F600", "\xed\xa0\xbd\xed\xb8\x80"},
      {std::u16string(1, char16_t(0xDC00)), "\xed\xb0\x80"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Hex(Utf8FromUnits(c.units)), Hex(c.utf8)) << Hex(c.units);
    EXPECT_EQ(Hex(Utf16FromUtf8(c.utf8)), Hex(c.units)) << Hex(c.utf8);
  }
}

TEST(PlatformUtf8, EveryCodeUnitRoundTrips) {
  std::u16string all;
  // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the loop.
  // The run includes the surrogate halves, and DBFF followed by DC00 forms a pair that must also
  // come back unchanged.
  for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) all.push_back(static_cast<char16_t>(unit));
  EXPECT_TRUE(Utf16FromUtf8(Utf8FromUnits(all)) == all);
}

TEST(PlatformUtf8, PairsBecomeFourBytesAndLoneHalvesStayThreeForTheXmlParser) {
  // Order decides what a pair is: D83D DE00 becomes four bytes, while DE00 D83D stays two
  // sequences of three. The literal before "a" is split because a is a hex digit and would extend
  // the escape.
  struct Case {
    std::u16string units;
    std::string utf8;
  } const kCases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"\u00e9\u4e2d", "\xc3\xa9\xe4\xb8\xad"},
      {u"x\U0001F600y", "x\xf0\x9f\x98\x80y"},
      {u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
      {std::u16string(1, 0xD83D) + u"a",
       "\xed\xa0\xbd"
       "a"},
      {std::u16string(1, 0xDE00), "\xed\xb8\x80"},
      {std::u16string{0xDE00, 0xD83D}, "\xed\xb8\x80\xed\xa0\xbd"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Hex(Utf8FromUtf16(c.units)), Hex(c.utf8)) << Hex(c.units);
    EXPECT_EQ(Hex(Utf16FromUtf8(c.utf8)), Hex(c.units)) << Hex(c.utf8);
  }
}

// A sequence cut short gives one U+FFFD for all its bytes, and the next character survives: E4 B8
// z becomes U+FFFD and z. Where the second byte is already out of range for the lead, each byte is
// replaced separately, so F4 90 80 80 gives four.
TEST(PlatformUtf8, DecodesFourByteSequencesAndReplacesInvalidBytes) {
  struct Case {
    std::string utf8;
    std::u16string units;
  } const kCases[] = {
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {"\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
      {"a\x80z", u"a\ufffdz"},
      {"\xff", u"\ufffd"},
      {"\xc3", u"\ufffd"},
      {"\xe4\xb8", u"\ufffd"},
      {"\xe4\xb8z", u"\ufffdz"},
      {"\xf0\x9f\x98", u"\ufffd"},
      // Overlong forms and values beyond U+10FFFF are not characters.
      {"\xc0\xaf", u"\ufffd\ufffd"},
      {"\xe0\x80\xaf", u"\ufffd\ufffd\ufffd"},
      {"\xf0\x80\x80\xaf", u"\ufffd\ufffd\ufffd\ufffd"},
      {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Hex(Utf16FromUtf8(c.utf8)), Hex(c.units)) << Hex(c.utf8);
  }
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_value_ = old != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv. had_value_ tells an
    // unset variable from an empty one, so the destructor knows whether to restore or unset it.
    if (had_value_) old_value_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (had_value_) {
      setenv(name_, old_value_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Held as a pointer, not copied, so the name must outlive the object; string literals do.
  const char* name_;
  bool had_value_ = false;
  std::string old_value_;
};

// LC_ALL overrides the other locale variables, so it alone decides here. An unknown locale gives
// kUnknown, not a default, and the two answers in one process show that the first is not cached.
TEST(PlatformMeasurement, ReadsTheUserLocale) {
  {
    ScopedEnvironment all("LC_ALL", "C");
    EXPECT_EQ(UserMeasurement(), Measurement::kMetric);
  }
  {
    ScopedEnvironment all("LC_ALL", "xx_NOWHERE.capsdb");
    EXPECT_EQ(UserMeasurement(), Measurement::kUnknown);
  }
}

TEST(PlatformMeasurement, ThreadOverrideIsPerThread) {
  const Measurement before = UserMeasurement();
  for (Measurement forced : {Measurement::kInch, Measurement::kMetric, Measurement::kUnknown}) {
    SetThreadMeasurementForTesting(forced);
    EXPECT_EQ(UserMeasurement(), forced);
    Measurement other_thread = Measurement::kUnknown;
    std::thread([&] { other_thread = UserMeasurement(); }).join();
    EXPECT_EQ(other_thread, before);
  }
  // nullopt removes the override, whereas kUnknown is itself a forced answer.
  SetThreadMeasurementForTesting(std::nullopt);
  EXPECT_EQ(UserMeasurement(), before);
}

TEST(PlatformLock, OneLockForTheWholeProcess) {
  std::mutex& lock = ProcessLock();
  EXPECT_EQ(&lock, &ProcessLock());
  std::lock_guard<std::mutex> held(lock);
  bool acquired_elsewhere = true;
  // The attempt needs another thread, since try_lock on a std::mutex the caller already holds is
  // undefined. If it did succeed, the same thread must unlock, or the process lock would stay
  // taken.
  std::thread([&] {
    acquired_elsewhere = ProcessLock().try_lock();
    if (acquired_elsewhere) ProcessLock().unlock();
  }).join();
  EXPECT_FALSE(acquired_elsewhere);
}

}  // namespace
}  // namespace capsdb::platform
