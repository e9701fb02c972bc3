/*
 * Writes small zip files to a directory of their own, opens them through DescriptionArchive and
 * checks which names it lists and which bytes it reads back. Well-formed archives come from
 * WriteZip, often by way of the fixture's OpenZip. Entries with a chosen size, CRC or external
 * attribute come from helpers that call minizip directly. Many reads start with "stale" in the
 * output string, so a read that fails without clearing it shows up. The fixture makes the
 * directory before a test and removes it afterwards.
 */
#include "capsdb/xml/description_archive.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capsdb/base/platform.h"
#include "support/zip_writer.h"

namespace capsdb {
namespace {

namespace fs = std::filesystem;
using testing::WriteZip;
using testing::ZipEntry;

// Without the i / 251 term the bytes would repeat every 256, and a chunk that was dropped or read
// twice could go unseen. With it byte 0 is 0 while byte 2048 is (14336 + 8) & 0xFF = 8.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Writes one entry whose deflate stream and recorded size and CRC are given as they are, so that
// a test can store data minizip will find corrupt.
bool WriteRawEntry(const std::string& path, const char* name, const std::string& deflated,
                   uLong uncompressed_size, uLong crc) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  zip_fileinfo info;
  std::memset(&info, 0, sizeof info);
  // With raw set, minizip stores the bytes as handed over and works out neither size nor CRC, so
  // both must be passed when the entry is closed.
  bool ok =
      zipOpenNewFileInZip2(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                           Z_DEFAULT_COMPRESSION, /*raw=*/1) == ZIP_OK &&
      zipWriteInFileInZip(zip, deflated.data(), static_cast<unsigned>(deflated.size())) == ZIP_OK &&
      zipCloseFileInZipRaw(zip, uncompressed_size, crc) == ZIP_OK;
  // zipClose stands first so that the file is closed even when an earlier step failed; with ok in
  // front, the short circuit would leak the handle.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Writes file entries with explicit external attributes.
bool WriteZipWithAttributes(const std::string& path,
                            const std::vector<std::pair<std::string, uLong>>& entries) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  bool ok = true;
  for (const auto& [name, attributes] : entries) {
    zip_fileinfo info;
    std::memset(&info, 0, sizeof info);
    info.external_fa = attributes;
    // Once a step fails, ok keeps later entries from being written, but the loop still runs out to
    // zipClose.
    ok = ok &&
         zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                             Z_DEFAULT_COMPRESSION) == ZIP_OK &&
         zipWriteInFileInZip(zip, "x", 1) == ZIP_OK && zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// A deflate block header byte for a stored block; the length and its complement follow.
std::string StoredBlock(const std::string& data, bool final_block) {
  // The length field has 16 bits, so data must stay below 65536 bytes; the longest block built
  // here has 3000. That is 0x0BB8, written low byte first as B8 0B, followed by its complement 47
  // F4.
  const uint16_t length = static_cast<uint16_t>(data.size());
  // Bit 0 marks the last block and the next two bits, both zero, mean stored. The rest of the byte
  // is padding, since the length has to start on a byte boundary.
  std::string block(1, final_block ? '\x01' : '\x00');
  block += static_cast<char>(length & 0xFF);
  block += static_cast<char>(length >> 8);
  // The complement is taken on a promoted int and comes out negative, so the mask is needed to
  // keep just the wanted byte.
  block += static_cast<char>(~length & 0xFF);
  block += static_cast<char>((~length >> 8) & 0xFF);
  return block + data;
}

uLong Crc(const std::string& data) {
  return crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
}

class DescriptionArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test name and process id together keep tests running in parallel processes out of each
    // other's files.
    dir_ = fs::path(::testing::TempDir()) /
           ("capsdb_archive_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Done here and not at the end of a test body, because a failed ASSERT leaves the body early
    // while TearDown still runs.
    platform::SetThreadAnsiCodesetForTesting("");
    std::error_code ignored;
    // The error_code overload doesn't throw, so a failed clean-up can't fail the test.
    fs::remove_all(dir_, ignored);
  }

  std::string PathOf(const std::string& file) const { return (dir_ / file).string(); }

  // Uses EXPECT because ASSERT needs a function that returns void. The result can therefore be
  // null after a failure, and callers must assert it before use. The file name is fixed, so a
  // second call in one test would write to the same path.
  std::unique_ptr<DescriptionArchive> OpenZip(const std::vector<ZipEntry>& entries) {
    const std::string path = PathOf("archive.psz");
    EXPECT_TRUE(WriteZip(path, entries));
    auto archive = DescriptionArchive::Open(path);
    EXPECT_NE(archive, nullptr);
    return archive;
  }

  fs::path dir_;
};

TEST_F(DescriptionArchiveTest, EntryNamesAreSortedByCodeUnitWithoutDirectories) {
  auto archive = OpenZip({{"b.psd", "b"}, {"A.psd", "A"}, {"dir/", ""}, {"a.psd", "a"}});
  ASSERT_TRUE(archive);
  // By code unit 'A' (0x41) sorts before 'a' (0x61) and 'b' (0x62), whatever order the entries
  // were written in.
  const std::vector<std::u16string> expected = {u"A.psd", u"a.psd", u"b.psd"};
  EXPECT_EQ(archive->EntryNames(), expected);
  std::string bytes;
  ASSERT_TRUE(archive->ReadEntry(u"b.psd", &bytes));
  // Asked again after a read, because reading moves the archive's position and the list must not
  // depend on that.
  EXPECT_EQ(archive->EntryNames(), expected);
}

TEST_F(DescriptionArchiveTest, EntryNamesKeepFilesInsideFolders) {
  auto archive = OpenZip({{"sub/", ""}, {"sub/x.psd", "x"}, {"InnerData.psd", "i"}, {"z", "z"}});
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->EntryNames(),
            (std::vector<std::u16string>{u"InnerData.psd", u"sub/x.psd", u"z"}));
}

TEST_F(DescriptionArchiveTest, DirectoryIsRecognisedByAttributeOrTrailingSlash) {
  const std::string path = PathOf("attributes.psz");
  // Either sign is enough by itself: "flagged" has only the DOS directory bit 0x10, "slashed/"
  // only its name. The Unix value keeps its mode in the upper half, 0x81A4 or octal 100644, a
  // regular file, and leaves bit 0x10 clear.
  ASSERT_TRUE(WriteZipWithAttributes(
      path, {{"flagged", 0x10}, {"slashed/", 0}, {"file.psd", 0x20}, {"unix.psd", 0x81A40000}}));
  auto archive = DescriptionArchive::Open(path);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->EntryNames(), (std::vector<std::u16string>{u"file.psd", u"unix.psd"}));
}

TEST_F(DescriptionArchiveTest, ArchiveOfOnlyDirectoriesHasNoNames) {
  auto archive = OpenZip({{"dir/", ""}, {"dir/sub/", ""}});
  ASSERT_TRUE(archive);
  EXPECT_TRUE(archive->EntryNames().empty());
  std::string bytes = "stale";
  EXPECT_FALSE(archive->ReadEntry(u"a.psd", &bytes));
  EXPECT_EQ(bytes, "");
}

TEST_F(DescriptionArchiveTest, ReadEntryNormalisesTheNameAndIgnoresLetterCase) {
  auto archive = OpenZip({{"model.psd", "<model/>"}, {"sub/inner.psd", "<inner/>"}});
  ASSERT_TRUE(archive);
  struct Case {
    std::u16string name;
    const char* expected;  // null: not found
  };
  // Backslashes count as slashes, one leading "./" or "/" goes, and ASCII case is ignored, so
  // ".\SUB\Inner.PSD" finds sub/inner.psd. By the same rules ".//model.psd" still has a slash in
  // front and is not found. The last name is given its length, 11, so that the NUL stays in it; a
  // comparison that stopped there would wrongly find model.psd.
  const Case cases[] = {
      {u"model.psd", "<model/>"},
      {u".\\Model.psd", "<model/>"},
      {u"MODEL.PSD", "<model/>"},
      {u"./model.psd", "<model/>"},
      {u"/model.psd", "<model/>"},
      {u"\\model.psd", "<model/>"},
      {u"sub\\inner.psd", "<inner/>"},
      {u".\\SUB\\Inner.PSD", "<inner/>"},
      {u"/sub/inner.psd", "<inner/>"},
      {u".//model.psd", nullptr},  // only one leading piece is dropped
      {u"/./model.psd", nullptr},
      {u"../model.psd", nullptr},
      {u"inner.psd", nullptr},
      {u"sub", nullptr},
      {u"model", nullptr},
      {u"model.psd ", nullptr},
      {u"", nullptr},
      {std::u16string(u"model.psd\0x", 11), nullptr},
  };
  for (const Case& c : cases) {
    std::string bytes = "stale";
    const bool found = archive->ReadEntry(c.name, &bytes);
    // Narrowing each unit to char is fine for these ASCII names and serves only the failure
    // message.
    const std::string label(c.name.begin(), c.name.end());
    EXPECT_EQ(found, c.expected != nullptr) << label;
    EXPECT_EQ(bytes, c.expected ? c.expected : "") << label;
  }
}

TEST_F(DescriptionArchiveTest, ReadEntryReturnsEveryByteAcrossChunkBoundaries) {
  // The sizes lie just below, at and just above 2048, at twice that, and far beyond it; size 0
  // must still be a successful read that clears the output.
  const size_t sizes[] = {0, 1, 2047, 2048, 2049, 4096, 100000};
  std::vector<ZipEntry> entries;
  for (size_t size : sizes) entries.push_back({"e" + std::to_string(size), Pattern(size)});
  auto archive = OpenZip(entries);
  ASSERT_TRUE(archive);
  for (size_t size : sizes) {
    std::string bytes = "stale";
    const std::string name = "e" + std::to_string(size);
    ASSERT_TRUE(archive->ReadEntry(std::u16string(name.begin(), name.end()), &bytes)) << size;
    EXPECT_EQ(bytes, Pattern(size)) << size;
  }
}

TEST_F(DescriptionArchiveTest, CurrentEntryNameFollowsThePosition) {
  auto archive = OpenZip({{"a.psd", "a"}, {"dir/", ""}, {"B.psd", "b"}});
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->CurrentEntryName(), u"a.psd");  // a newly opened archive is on its first entry
  std::string bytes;
  // Found without regard to case, yet the name reported next is spelled as stored, B.psd.
  ASSERT_TRUE(archive->ReadEntry(u"b.PSD", &bytes));
  EXPECT_EQ(archive->CurrentEntryName(), u"B.psd");
  // A directory can be read by its name with the slash and becomes the position, but it has no
  // entry name to report.
  ASSERT_TRUE(archive->ReadEntry(u"dir/", &bytes));
  EXPECT_EQ(archive->CurrentEntryName(), u"");
}

TEST_F(DescriptionArchiveTest, OpenFailsQuietlyForWhatIsNotAnArchive) {
  {
    // The enclosing block destroys the stream, which flushes and closes the file before Open looks
    // at it.
    std::ofstream text(PathOf("text.psz"));
    text << "<psd version=\"1.0\"><model id=\"m\"/></psd>";
  }
  { std::ofstream empty(PathOf("empty.psz")); }
  for (const std::string& path :
       {PathOf("missing.psz"), PathOf("text.psz"), PathOf("empty.psz"), dir_.string(),
        std::string(), PathOf("text.psz") + std::string(1, '\0') + "x"}) {
    EXPECT_EQ(DescriptionArchive::Open(path), nullptr) << path;
  }
  const std::string missing = PathOf("missing.psz");
  EXPECT_EQ(DescriptionArchive::Open(std::u16string(missing.begin(), missing.end())), nullptr);
}

TEST_F(DescriptionArchiveTest, WidePathIsOpenedThroughTheAnsiCodePage) {
  ASSERT_TRUE(WriteZip(PathOf("wide.psz"), {{"a.psd", "a"}}));
  const std::string path = PathOf("wide.psz");
  // Widening char by char gives the right path only while the path is ASCII.
  auto archive = DescriptionArchive::Open(std::u16string(path.begin(), path.end()));
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->EntryNames(), std::vector<std::u16string>{u"a.psd"});
}

TEST_F(DescriptionArchiveTest, EntryNamesUseTheThreadAnsiCodePage) {
  // Set before the archive is opened, so that it is in force whenever the names are decoded. In
  // CP1252 the byte 0xE9 is U+00E9.
  platform::SetThreadAnsiCodesetForTesting("CP1252");
  auto archive = OpenZip({{"caf\xE9.psd", "cafe"}});
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->EntryNames(), std::vector<std::u16string>{u"caf\u00E9.psd"});
  std::string bytes;
  EXPECT_TRUE(archive->ReadEntry(u"CAF\u00E9.psd", &bytes));
  EXPECT_EQ(bytes, "cafe");
  // Only ASCII letters fold: É is another character.
  EXPECT_FALSE(archive->ReadEntry(u"CAF\u00C9.psd", &bytes));
}

TEST_F(DescriptionArchiveTest, CorruptDataMidwayMakesTheEntryUnreadable) {
  // A good stored block longer than one chunk, then a block of the reserved type.
  const std::string good = Pattern(3000);
  // 0x07 has the final bit set and type bits 11, the reserved type. The first block must not be
  // final, or inflating would end before reaching it.
  const std::string stream = StoredBlock(good, /*final_block=*/false) + "\x07";
  const std::string path = PathOf("corrupt.psz");
  // The recorded 6000 makes the reader go on past the 3000 good bytes into the bad block. The CRC
  // fits the good bytes, so a mismatch there can't be what refuses the entry.
  ASSERT_TRUE(WriteRawEntry(path, "bad.psd", stream, 6000, Crc(good)));
  auto archive = DescriptionArchive::Open(path);
  ASSERT_TRUE(archive);
  std::string bytes = "stale";
  EXPECT_FALSE(archive->ReadEntry(u"bad.psd", &bytes));
  EXPECT_EQ(bytes, "");
}

TEST_F(DescriptionArchiveTest, CrcMismatchMakesTheEntryUnreadable) {
  const std::string data = "<psd version=\"1.0\"/>";
  const std::string path = PathOf("crc.psz");
  // One flipped bit in the CRC, with stream and size correct, leaves the checksum as the only
  // ground for refusal.
  ASSERT_TRUE(WriteRawEntry(path, "crc.psd", StoredBlock(data, /*final_block=*/true),
                            static_cast<uLong>(data.size()), Crc(data) ^ 1));

  // The fixture really carries a CRC minizip rejects.
  unzFile raw = unzOpen(path.c_str());
  ASSERT_NE(raw, nullptr);
  ASSERT_EQ(unzLocateFile(raw, "crc.psd", 1), UNZ_OK);
  ASSERT_EQ(unzOpenCurrentFile(raw), UNZ_OK);
  char buffer[64];
  // The read itself succeeds with all 20 bytes; minizip reports the mismatch only when the entry
  // is closed, so a reader has to check that result too.
  ASSERT_EQ(unzReadCurrentFile(raw, buffer, sizeof buffer), static_cast<int>(data.size()));
  EXPECT_EQ(unzCloseCurrentFile(raw), UNZ_CRCERROR);
  unzClose(raw);

  auto archive = DescriptionArchive::Open(path);
  ASSERT_TRUE(archive);
  std::string bytes = "stale";
  EXPECT_FALSE(archive->ReadEntry(u"crc.psd", &bytes));
  EXPECT_EQ(bytes, "");
}

// What the entry yields is decided by its recorded size: a stream that runs on gives the
// recorded bytes (checked against the CRC of those), one that ends early gives what it has
// when the CRC of that holds.
TEST_F(DescriptionArchiveTest, TheRecordedSizeBoundsWhatAnEntryYields) {
  const std::string data = Pattern(3000);
  const std::string stream = StoredBlock(data, /*final_block=*/true);
  struct Case {
    const char* what;
    uLong recordedSize;
    uLong crc;
    bool readable;
    std::string bytes;
    // The bytes came from the one stream whole, so a document may keep the stream instead.
    bool streamKept;
  };
  // In the two readable rows with a wrong size the stream is not handed out: it holds 3000 bytes,
  // which is neither the 1000 nor the 5000 recorded.
  const std::vector<Case> cases = {
      {"exact", 3000, Crc(data), true, data, true},
      {"exact, wrong CRC", 3000, Crc(data) ^ 1, false, "", false},
      {"recorded low", 1000, Crc(data.substr(0, 1000)), true, data.substr(0, 1000), false},
      {"recorded low, CRC of the whole", 1000, Crc(data), false, "", false},
      {"recorded high", 5000, Crc(data), true, data, false},
      {"recorded high, wrong CRC", 5000, Crc(data) ^ 1, false, "", false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string path = PathOf("size" + std::to_string(i) + ".psz");
    ASSERT_TRUE(WriteRawEntry(path, "e.psd", stream, c.recordedSize, c.crc)) << c.what;
    auto archive = DescriptionArchive::Open(path);
    ASSERT_TRUE(archive) << c.what;
    std::string bytes = "stale";
    EXPECT_EQ(archive->ReadEntry(u"e.psd", &bytes), c.readable) << c.what;
    EXPECT_EQ(bytes, c.bytes) << c.what;
    // The same read keeping the stream, which must inflate to exactly those bytes.
    auto deflated = std::make_unique<DeflatedEntry>(nullptr, 0, 0);
    // The pointer starts out non-null, so a read that hands out no stream must reset it to pass.
    EXPECT_EQ(archive->ReadEntry(u"e.psd", &bytes, &deflated), c.readable) << c.what;
    EXPECT_EQ(deflated != nullptr, c.streamKept) << c.what;
    if (deflated != nullptr) {
      EXPECT_EQ(deflated->Bytes(), c.bytes) << c.what;
    }
  }
}

TEST_F(DescriptionArchiveTest, OnlyRegularFilesAreOpened) {
  // Opening a FIFO for reading would wait for a writer forever.
  const std::string fifo = PathOf("fifo.psz");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(DescriptionArchive::Open(fifo), nullptr);
  // A device that never reaches its end, so reading it whole would not finish.
  EXPECT_EQ(DescriptionArchive::Open(std::string("/dev/zero")), nullptr);
  // A symbolic link to a regular archive still opens.
  ASSERT_TRUE(WriteZip(PathOf("real.psz"), {{"a.psd", "a"}}));
  fs::create_symlink(PathOf("real.psz"), PathOf("link.psz"));
  EXPECT_NE(DescriptionArchive::Open(PathOf("link.psz")), nullptr);
}

// Each lookup used to rescan the central directory: 10,000 entries read one by one took minutes.
TEST_F(DescriptionArchiveTest, ManyEntriesAreEachFoundThroughOneIndex) {
  constexpr int kEntries = 10000;
  std::vector<ZipEntry> entries;
  for (int i = 0; i < kEntries; ++i) entries.push_back({"e" + std::to_string(i) + ".psd", "x"});
  entries.push_back({"E0.PSD", "shadowed"});  // the first entry of a name counts
  auto archive = OpenZip(entries);
  ASSERT_TRUE(archive);
  // Names that differ only in case are both listed, although a lookup reaches just the first of
  // them.
  EXPECT_EQ(archive->EntryNames().size(), static_cast<size_t>(kEntries + 1));
  std::string bytes;
  int found = 0;
  // Running backwards puts each name before the current position, the worst order for a search
  // that scans forward from there.
  for (int i = kEntries - 1; i >= 0; --i) {
    const std::string name = "E" + std::to_string(i) + ".psd";
    // The content check matters for i = 0: "E0.psd" also matches the later E0.PSD, whose bytes are
    // "shadowed".
    found += archive->ReadEntry(std::u16string(name.begin(), name.end()), &bytes) && bytes == "x";
  }
  EXPECT_EQ(found, kEntries);
  EXPECT_FALSE(archive->ReadEntry(u"e10000.psd", &bytes));
}

TEST_F(DescriptionArchiveTest, EntriesBeyondTheBudgetAreUnreadable) {
  const std::vector<ZipEntry> entries = {{"a", std::string(3000, 'a')},
                                         {"b", std::string(3000, 'b')},
                                         {"c", std::string(5000, 'c')},
                                         {"d", std::string(100, 'd')}};
  ASSERT_TRUE(WriteZip(PathOf("budget.psz"), entries));
  // The first number bounds a single entry, the second the sum of all reads. Reading a brings the
  // sum to 3000, c is refused at 5000 > 4000, b makes it 6000, a second read of a would make 9000
  // > 6500, and d still fits at 6100.
  auto archive = DescriptionArchive::Open(PathOf("budget.psz"), ArchiveBudget{4000, 6500});
  ASSERT_TRUE(archive);
  std::string bytes;
  EXPECT_TRUE(archive->ReadEntry(u"a", &bytes));
  EXPECT_FALSE(archive->ReadEntry(u"c", &bytes)) << "over the entry bound";
  // The refusal has to come before the buffer is grown to the entry's 5000 bytes.
  EXPECT_EQ(bytes.capacity() <= 4000, true);
  EXPECT_TRUE(archive->ReadEntry(u"b", &bytes)) << "the refused entry used nothing";
  EXPECT_FALSE(archive->ReadEntry(u"a", &bytes)) << "3000 more would pass the total";
  EXPECT_TRUE(archive->ReadEntry(u"d", &bytes));
  EXPECT_EQ(bytes, std::string(100, 'd'));
}

// A document read from an entry may keep the entry's deflate stream instead of its bytes; a
// large stream inflates to the bytes again, and an empty or missing entry hands out none.
TEST_F(DescriptionArchiveTest, TheDeflateStreamKeptInflatesToTheBytesRead) {
  auto archive = OpenZip({{"big.psd", Pattern(100000)}, {"empty.psd", ""}});
  ASSERT_TRUE(archive);
  std::string bytes;
  std::unique_ptr<DeflatedEntry> deflated;
  ASSERT_TRUE(archive->ReadEntry(u"big.psd", &bytes, &deflated));
  ASSERT_NE(deflated, nullptr);
  EXPECT_EQ(deflated->Bytes(), Pattern(100000));
  // The pointer still holds the stream of big.psd here, so null afterwards shows that the call
  // cleared it.
  ASSERT_TRUE(archive->ReadEntry(u"empty.psd", &bytes, &deflated));
  EXPECT_EQ(deflated, nullptr);
  EXPECT_FALSE(archive->ReadEntry(u"missing.psd", &bytes, &deflated));
  EXPECT_EQ(deflated, nullptr);
}

}  // namespace
}  // namespace capsdb
