// The description cache image: its byte layout, that restoring it rebuilds exactly the items
// that were written, the give-up cases, and that damaged or hostile blobs give "no cache".
#include "capsdb/psd/description_cache.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "capsdb/base/serial_stream.h"
#include "capsdb/items/attribute_item.h"
#include "capsdb/items/range_item.h"
#include "capsdb/items/table_item.h"
#include "capsdb/psd/description_checksum.h"
#include "support/description_fixtures.h"
#include "support/item_fixtures.h"
#include "support/model_generator.h"

namespace capsdb {
namespace {

using testing::DumpTable;
using testing::InnerXml;
using testing::MakeArchive;
using testing::ModelXml;
using testing::ScratchDirectory;

// Every element the cache must carry: constraints on items, options and limits, datainfo, data
// values, option attributes, device and local codes, plug-in names, combination options of a
// media-type item, a range, string limits, an inner item, and an inner item reusing a model
// item's name with a lower priority (so that it is written before the one lookups find).
const char kFixtureItems[] = R"(
  <item name="unit" category="option" type="pickone" default="none" priority="5">
    <pickone name="none"/>
    <pickone name="big"><option id="12"/><option id="13"/><localoption id="4"/>
      <optionattribute name="maxtrays" value="3"/><plgfunc id="finisher"/><plgfunc id="puncher"/>
    </pickone>
  </item>
  <item name="paper_mediatype" category="feature" type="pickone" default="plain" priority="20">
    <datainfo id="0" offset="8" type="char" size="2"/>
    <datainfo id="1" offset="10" type="short" size="1"/>
    <constraint fixvalue="plain" hidden="yes"><condition expression="unit == none"/></constraint>
    <pickone name="plain"><datavalue id="0" value="1"/><datavalue id="1" value="x"/></pickone>
    <pickone name="+thick"><datavalue id="0" value="2"/>
      <constraint><condition expression="unit != big"/><condition expression="x == y"/></constraint>
    </pickone>
    <pickone name="thin"><datavalue id="0" value="3"/></pickone>
  </item>
  <item name="copies" category="feature" type="range" default="1" priority="30" hidden="yes">
    <range min="1" max="999" step="1" magnification="10"/>
  </item>
  <item name="jobname" category="feature" type="string" default="job" priority="40">
    <string min="1" max="31" chartype="ascii" required="yes">
      <constraint><condition expression="unit == big"/></constraint>
    </string>
    <string min="0" max="8" chartype="nocheck"/>
  </item>
  <item name="note" category="attribute" default="a &quot;note&quot;"/>
  <item name="size" category="feature" type="pickone" default="@measure:A4,letter">
    <pickone name="A4"/><pickone name="letter"/>
  </item>
)";

// The first entry only gives the model's "unit" another priority as an inner item. The "copies"
// here has priority 1 against the model's 30 and allows at most 9 against 999, so the limits tell
// which of the two a lookup found.
const char kFixtureInner[] = R"(
  <item name="unit" inneritem="yes" priority="3"/>
  <item name="tone" category="feature" type="pickone" default="soft" priority="60">
    <pickone name="soft"/><pickone name="hard"/>
  </item>
  <item name="copies" category="feature" type="range" default="5" priority="1">
    <range min="0" max="9" step="1" magnification="1"/>
  </item>
)";

// The model name is a parameter, but the entry names are not: the headers written in the tests
// rely on "model.psd".
std::vector<testing::ZipEntry> FixtureEntries(const std::string& model = "M") {
  return {{"model.psd", ModelXml(model, kFixtureItems)},
          {"InnerData.psd", InnerXml(kFixtureInner)}};
}

// An archive with the fixture model, and the table its XML reading gives.
class CacheFixture : public ::testing::Test {
 protected:
  // A fatal failure inside Open makes gtest skip the test body, so tests may use archive_ and
  // read_ without checking them again.
  void SetUp() override { Open(FixtureEntries()); }

  void Open(const std::vector<testing::ZipEntry>& entries, const std::u16string& model = u"M") {
    archive_ = MakeArchive(directory_, entries);
    ASSERT_NE(archive_, nullptr);
    read_ = testing::ReadModel<IndexedSource>(*archive_, model);
    ASSERT_NE(read_, nullptr);
  }

  // The returned function holds `this`, so it must not outlive the fixture. It reads the archive
  // of the moment of the call, not that of the moment it was made.
  CacheEntryReader Reader() {
    return [this](const std::u16string& name, std::string* bytes) {
      return archive_->ReadEntry(name, bytes);
    };
  }

  uint32_t EntryHash(const std::u16string& entry = u"model.psd") {
    std::string bytes;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so compile only
    // in functions returning void.
    EXPECT_TRUE(archive_->ReadEntry(entry, &bytes));
    return PsdHash(bytes);
  }

  // Builds the image of read_ as it stands now, with the hash of the present entry, so the loader
  // accepts it as fitting the archive. Tests that change read_ first get those changes into the
  // image where the records carry them.
  std::string Image(bool checkFailed = false) {
    return BuildCacheImage(u"M", u"model.psd", EntryHash(), checkFailed, *read_);
  }

  // Loads the blob into a fresh table; the flag starts as `flagBefore` to show who wrote it.
  bool Load(const std::string& blob, ItemTable* table, bool* flag, bool flagBefore = true) {
    *flag = flagBefore;
    return LoadCacheBlob(blob, u"M", table, flag, Reader());
  }

  // Declared first so that it is destroyed last: the archive made inside the directory goes away
  // before the directory does.
  ScratchDirectory directory_;
  std::unique_ptr<DescriptionArchive> archive_;
  std::unique_ptr<ItemTable> read_;
};

// The header a blob needs to be taken for the fixture model.
void WriteHeader(SerialStream& image, uint32_t psdhash, bool checkFailed = false) {
  // The order is the format: model name, entry name, hash of the entry, check flag. The loader
  // compares the first three with the load at hand before it uses any record, and passes the flag
  // on.
  image.WriteText(u"M");
  image.WriteText(u"model.psd");
  image.WriteU32(psdhash);
  image.WriteByte(checkFailed);
}

// An item record of each kind, cut right after its tag when `cut` is set.
std::string StorageRecord(const std::u16string& name, const std::u16string& value) {
  SerialStream stream;
  AttributeItem::Make(name, u"storage", value)->Serialize(stream);
  return stream.bytes();
}

TEST(SerialStreamLayout, TextsAreCountedUtf16WithATerminator) {
  SerialStream stream;
  stream.WriteText(u"ab");
  // The count is in bytes and includes the closing zero unit: (2 + 1) * 2 = 6, lowest byte first.
  // The explicit size of 10 is needed because the literal contains zero bytes, at which a plain
  // string constructor would stop.
  EXPECT_EQ(stream.bytes(), std::string("\x06\x00\x00\x00\x61\x00\x62\x00\x00\x00", 10));
  SerialStream numbers;
  numbers.WriteU32(static_cast<uint32_t>(-1));
  numbers.WriteU32(0x01020304);
  EXPECT_EQ(numbers.bytes(), std::string("\xff\xff\xff\xff\x04\x03\x02\x01", 8));
}

TEST(SerialStreamLayout, ATextEndsAtItsFirstZeroUnitWhereverThatLies) {
  // Texts of every length around the word the reader scans at once, each with a zero unit at
  // every place inside it, and units whose low or high byte alone is zero.
  for (size_t length = 0; length < 20; ++length) {
    // zeroAt equal to length is the round without a zero unit inside, where the whole text must
    // come back.
    for (size_t zeroAt = 0; zeroAt <= length; ++zeroAt) {
      std::u16string text;
      // 0x4100 has a zero low byte and 0x41 a zero high byte. Side by side they put two zero bytes
      // next to each other across a unit border, which a scan by bytes could take for the end of
      // the text.
      for (size_t k = 0; k < length; ++k) text += static_cast<char16_t>(k % 3 == 0 ? 0x4100 : 0x41);
      if (zeroAt < length) text[zeroAt] = u'\0';
      SerialStream stream;
      stream.WriteText(text);
      // The second text shows that the reader moves on by the stored count and not by where the
      // zero unit was found. If it stopped at the zero, "after" would be read from the wrong
      // place.
      stream.WriteText(u"after");
      SerialStream reading(stream.bytes());
      std::u16string read = u"stale";
      ASSERT_TRUE(reading.ReadText(&read));
      EXPECT_EQ(read, text.substr(0, zeroAt)) << length << " units, zero at " << zeroAt;
      ASSERT_TRUE(reading.ReadText(&read));
      EXPECT_EQ(read, u"after");
    }
  }
  // A count with no zero unit inside takes every whole unit, odd counts and counts around the
  // scanned word included.
  for (uint32_t count = 1; count < 26; ++count) {
    // Written by hand, since WriteText closes each text with a zero unit and so cannot produce
    // this input.
    std::string bytes = {static_cast<char>(count), 0, 0, 0};
    std::u16string expected;
    for (uint32_t k = 0; k < count; ++k) bytes += static_cast<char>(k % 2 == 0 ? 'a' + k / 2 : 0);
    // Only count / 2 whole units come back. For a count of 5 the bytes are a, 0, b, 0, c: the text
    // is "ab", and the lone fifth byte is consumed but dropped, as the check of remaining() shows.
    for (uint32_t k = 0; k < count / 2; ++k) expected += static_cast<char16_t>(u'a' + k);
    SerialStream unterminated(bytes);
    std::u16string read = u"stale";
    ASSERT_TRUE(unterminated.ReadText(&read));
    EXPECT_EQ(read, expected) << count << " bytes";
    EXPECT_EQ(unterminated.remaining(), 0u);
  }
}

TEST(SerialStreamLayout, ATrailerRidesInsideTheTextsCount) {
  SerialStream stream;
  // The trailer hides behind the zero unit of the tag. A reader that knows nothing of trailers
  // stops the text there and skips the rest by the count, which is how extra records can ride in
  // an image of the plain layout.
  stream.WriteTextWithTrailer(u"tag", std::string("\x01\x02\x03", 3));
  stream.WriteText(u"next");
  // "tag", its zero unit, the three bytes, one pad byte, the closing zero unit.
  EXPECT_EQ(stream.bytes().substr(0, 4), std::string("\x0e\x00\x00\x00", 4));

  SerialStream plain(stream.bytes());
  std::u16string text;
  ASSERT_TRUE(plain.ReadText(&text));
  EXPECT_EQ(text, u"tag");
  ASSERT_TRUE(plain.ReadText(&text));
  EXPECT_EQ(text, u"next");

  SerialStream withTrailer(stream.bytes());
  std::string trailer;
  ASSERT_TRUE(withTrailer.ReadText(&text, &trailer));
  // The pad byte comes back as part of the trailer, giving four bytes for the three written.
  // Whoever reads a trailer must know its true length from its own contents.
  EXPECT_EQ(trailer, std::string("\x01\x02\x03\x00", 4));
  ASSERT_TRUE(withTrailer.ReadText(&text, &trailer));
  EXPECT_EQ(text, u"next");
  // The trailer of the text before must be cleared, or a text without one would seem to carry it.
  EXPECT_EQ(trailer, "");
}

TEST(SerialStreamLayout, CountsThatCannotFitAreRefusedWithoutConsuming) {
  SerialStream stream;
  stream.WriteU32(3);
  stream.WriteU32(0);
  stream.WriteU32(0);
  uint32_t count = 99;
  SerialStream tooMany(stream.bytes());
  EXPECT_FALSE(tooMany.ReadCount(&count, 4));  // three 4-byte elements, but only 8 bytes left
  // On refusal neither the output nor the position moves, so the caller can still see where
  // reading stopped.
  EXPECT_EQ(count, 99u);
  EXPECT_EQ(tooMany.position(), 0u);
  SerialStream fits(stream.bytes());
  // With 2-byte elements the same count passes: 3 * 2 = 6 bytes out of the 8 that are left.
  EXPECT_TRUE(fits.ReadCount(&count, 2));
  EXPECT_EQ(count, 3u);
}

TEST_F(CacheFixture, RestoringGivesBackEveryWrittenField) {
  ItemTable restored;
  bool flag = false;
  ASSERT_TRUE(Load(CompressCacheImage(Image()), &restored, &flag));
  EXPECT_EQ(restored.size(), read_->size());
  // Writing the restored table again gives the same bytes: nothing the image carries is lost,
  // plug-in names included.
  EXPECT_EQ(BuildCacheImage(u"M", u"model.psd", EntryHash(), false, restored), Image());
  // Links (constraints to this table, combination bases, selected options) are right too.
  EXPECT_EQ(DumpTable(restored), DumpTable(*read_));
  auto* media = dynamic_cast<PickOneItem*>(restored.find(u"paper_mediatype"));
  ASSERT_NE(media, nullptr);
  const PickOneOption* thick = media->FindOption(u"+thick");
  // The base has to be the option of the restored item. A pointer left over from the table the
  // image was written from would compare unequal here, and would dangle once that table is gone.
  EXPECT_EQ(thick->base(), media->FindOption(u"plain"));
  auto* unit = dynamic_cast<PickOneItem*>(restored.find(u"unit"));
  ASSERT_NE(unit, nullptr);
  const PickOneOption::PluginIds& ids = unit->FindOption(u"big")->pluginIds();
  EXPECT_EQ(std::vector<std::u16string>(ids.begin(), ids.end()),
            (std::vector<std::u16string>{u"finisher", u"puncher"}));
  // Both "copies" items are back, and the name still finds the model's.
  ASSERT_EQ(testing::ItemNames(restored), testing::ItemNames(*read_));
  auto* copies = dynamic_cast<RangeItem*>(restored.find(u"copies"));
  ASSERT_NE(copies, nullptr);
  // 999 is the limit of the model's "copies"; the inner one of that name stops at 9. The inner
  // item is written first because of its lower priority, so a restore that let the first one win
  // would fail here.
  EXPECT_EQ(copies->limits().max, 999);
}

TEST(DescriptionCacheGenerated, GeneratedModelsSurviveTheRoundTrip) {
  // From a very small model to a large one, so the round trip is also tried on shapes the
  // hand-written fixture does not have.
  for (const auto& settings :
       {testing::GeneratorSettings{1, 1, 1, true}, testing::GeneratorSettings{30, 4, 2, true},
        testing::GeneratorSettings{200, 8, 3, true}}) {
    const testing::GeneratedDescription description = testing::GenerateDescription(settings);
    ScratchDirectory directory;
    auto archive = MakeArchive(directory, {{"gen.psd", description.modelDocument},
                                           {"InnerData.psd", description.innerDocument}});
    ASSERT_NE(archive, nullptr);
    const std::u16string model(description.modelName.begin(), description.modelName.end());
    auto read = testing::ReadModel<IndexedSource>(*archive, model);
    ASSERT_NE(read, nullptr);
    std::string entry;
    ASSERT_TRUE(archive->ReadEntry(u"gen.psd", &entry));
    // The check flag is stored as true while `flag` starts false, so the check after the load
    // proves that the value came from the image.
    const std::string image = BuildCacheImage(model, u"gen.psd", PsdHash(entry), true, *read);
    ItemTable restored;
    bool flag = false;
    ASSERT_TRUE(LoadCacheBlob(CompressCacheImage(image), model, &restored, &flag,
                              [&](const std::u16string& name, std::string* bytes) {
                                return archive->ReadEntry(name, bytes);
                              }))
        << description.modelName;
    EXPECT_TRUE(flag);
    EXPECT_EQ(BuildCacheImage(model, u"gen.psd", PsdHash(entry), true, restored), image);
    // The byte comparison covers what the image carries; the dump also covers what is rebuilt
    // around it, such as links between objects.
    EXPECT_EQ(DumpTable(restored), DumpTable(*read)) << description.modelName;
  }
}

TEST_F(CacheFixture, TableItemsSurviveTheRoundTrip) {
  ItemTable table;
  ItemDefinition definition;
  definition.name = u"chapters";
  definition.category = u"feature";
  definition.priority = 7;
  std::vector<std::unique_ptr<TableLimit>> limits;
  limits.push_back(std::make_unique<TableLimit>());
  limits.back()->info = TableLimitInfo{0, 4, u"rows:", true};
  // The constraint points to the table it is evaluated against, here the local one. After the load
  // the same constraint must point to `restored`, which is checked below.
  limits.back()->constraints.emplace_back(OptionalText(u"x"), OptionalText(),
                                          std::vector<std::unique_ptr<Condition>>{}, &table);
  limits.push_back(std::make_unique<TableLimit>());
  limits.back()->info = TableLimitInfo{1, 9, u"", false};
  // definition and limits are moved from here, so the checks below spell out the expected values
  // again instead of comparing with these variables.
  table.add(std::make_unique<TableItem>(
      std::move(definition), std::vector<std::u16string>{u"page", u"tray"}, std::move(limits)));
  const std::string image = BuildCacheImage(u"M", u"model.psd", EntryHash(), false, table);
  ItemTable restored;
  bool flag = true;
  ASSERT_TRUE(Load(CompressCacheImage(image), &restored, &flag));
  auto* chapters = dynamic_cast<TableItem*>(restored.find(u"chapters"));
  ASSERT_NE(chapters, nullptr);
  EXPECT_EQ(chapters->columns(), (std::vector<std::u16string>{u"page", u"tray"}));
  ASSERT_EQ(chapters->limits().size(), 2u);
  EXPECT_EQ(chapters->limits()[0]->constraints.front().model(), &restored);
  EXPECT_EQ(BuildCacheImage(u"M", u"model.psd", EntryHash(), false, restored), image);
}

// A reader that knows only the five item tags and the plain record layout: it must find every
// item of our image and end exactly at its end, passing over the marker and plug-in names.
class PlainLayoutReader {
 public:
  explicit PlainLayoutReader(std::string bytes) : in_(std::move(bytes)) {}

  // The item names, or nullopt when a record does not parse.
  std::optional<std::vector<std::u16string>> Read() {
    std::u16string text;
    uint32_t number;
    uint8_t byte;
    // The header: model name, entry name, hash and flag. They are read only to get past them, so
    // `text` is reused for both names.
    if (!in_.ReadText(&text) || !in_.ReadText(&text) || !in_.ReadU32(&number) ||
        !in_.ReadByte(&byte)) {
      return std::nullopt;
    }
    std::vector<std::u16string> names;
    std::u16string tag;
    // The loop ends when no further text can be read, which happens at the end of the image but
    // also on broken bytes; the check of remaining() after the loop tells the two apart.
    while (in_.ReadText(&tag)) {
      if (tag != u"storage" && tag != u"pickone" && tag != u"range" && tag != u"string" &&
          tag != u"table") {
        // An unknown tag is passed over as a lone text. That works only for records whose whole
        // payload rides in the trailer of the tag, where the count already covers it.
        ++skipped_;
        continue;
      }
      std::u16string name;
      if (!Base(&name)) return std::nullopt;
      bool ok = true;
      if (tag == u"pickone") {
        ok = Repeat([this] {
          std::u16string optionTag;
          // An option is its tag and name, its constraints, the data values as pairs of id and
          // text, one more text, two lists of numbers, and the option attributes as pairs of
          // texts. && keeps this order and stops at the first part that fails.
          return in_.ReadText(&optionTag) && (optionTag == u"poe" || optionTag == u"ariaspoe") &&
                 Texts(1) && Constraints() && Repeat([this] { return Numbers(1) && Texts(1); }) &&
                 Texts(1) && Repeat([this] { return Numbers(1); }) &&
                 Repeat([this] { return Numbers(1); }) && Repeat([this] { return Texts(2); });
        });
      } else if (tag == u"range") {
        ok = Numbers(4);
      } else if (tag == u"string") {
        ok = Repeat([this] { return Numbers(2) && Texts(1) && Bytes(2) && Constraints(); });
      } else if (tag == u"table") {
        ok = Repeat([this] { return Texts(1); }) &&
             Repeat([this] { return Numbers(2) && Texts(1) && Bytes(1) && Constraints(); });
      }
      if (!ok) return std::nullopt;
      names.push_back(name);
    }
    // Bytes left over mean that a record was longer than this layout says, even if all the items
    // seemed to parse.
    if (in_.remaining() != 0) return std::nullopt;
    return names;
  }

  int skipped() const { return skipped_; }

 private:
  bool Texts(int n) {
    std::u16string text;
    for (int i = 0; i < n; ++i) {
      if (!in_.ReadText(&text)) return false;
    }
    return true;
  }
  bool Numbers(int n) {
    uint32_t value;
    for (int i = 0; i < n; ++i) {
      if (!in_.ReadU32(&value)) return false;
    }
    return true;
  }
  bool Bytes(int n) {
    uint8_t value;
    for (int i = 0; i < n; ++i) {
      if (!in_.ReadByte(&value)) return false;
    }
    return true;
  }
  // Reads a count and runs the body that many times. The count is not compared with the bytes
  // left, but a false one ends soon, since the body fails as soon as the stream runs out.
  template <typename Body>
  bool Repeat(Body body) {
    uint32_t count;
    if (!in_.ReadU32(&count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      if (!body()) return false;
    }
    return true;
  }
  // A constraint is a byte and a text, twice, then a counted list of conditions with five texts
  // each, then a closing byte.
  bool Constraints() {
    return Repeat([this] {
      return Bytes(1) && Texts(1) && Bytes(1) && Texts(1) && Repeat([this] { return Texts(5); }) &&
             Bytes(1);
    });
  }
  // The part shared by all item kinds, in order: priority, name, current value, a byte, default,
  // reserved text, the two hidden bytes, source, the data info list, constraints, category,
  // reserved number. Only the name is handed out; the rest is read to reach the fields of the
  // kind.
  bool Base(std::u16string* name) {
    return Numbers(1) && in_.ReadText(name) && Texts(1) && Bytes(1) && Texts(2) && Bytes(2) &&
           Texts(1) && Repeat([this] { return Numbers(2) && Texts(1) && Numbers(1); }) &&
           Constraints() && Texts(1) && Numbers(1);
  }

  SerialStream in_;
  int skipped_ = 0;
};

TEST_F(CacheFixture, APlainLayoutReaderReadsEveryItemAndPassesOverOurRecords) {
  PlainLayoutReader reader(Image());
  const auto names = reader.Read();
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, testing::ItemNames(*read_));
  // The marker, the plug-in names of "unit" and the mark on the inner "copies".
  EXPECT_EQ(reader.skipped(), 3);
}

TEST_F(CacheFixture, AnImageOfThePlainLayoutLoads) {
  // Written the way a writer without our records writes: header and item records only.
  SerialStream image;
  WriteHeader(image, EntryHash(), true);
  for (const auto& item : read_->items()) item->Serialize(image);
  ItemTable restored;
  bool flag = false;
  // The flag starts false and the header says true, so the check below fails unless the loader
  // copies it from the header.
  ASSERT_TRUE(Load(CompressCacheImage(image.bytes()), &restored, &flag, false));
  EXPECT_TRUE(flag);
  EXPECT_EQ(restored.size(), read_->size());
  // Such an image has no plug-in names to give; everything else is there.
  auto* unit = dynamic_cast<PickOneItem*>(restored.find(u"unit"));
  ASSERT_NE(unit, nullptr);
  EXPECT_TRUE(unit->FindOption(u"big")->pluginIds().empty());
  const PickOneOption::Codes& codes = unit->FindOption(u"big")->deviceCodes();
  // The device codes sit in the plain record itself and so survive without the extra records; 12
  // and 13 are the two option ids of "big".
  EXPECT_EQ(std::vector<int32_t>(codes.begin(), codes.end()), (std::vector<int32_t>{12, 13}));
}

TEST_F(CacheFixture, TheStoredCheckFlagIsRepeated) {
  for (bool stored : {false, true}) {
    ItemTable restored;
    bool flag = !stored;
    // The flag starts as the opposite of the stored value, so a loader that left it alone would
    // fail in both rounds.
    ASSERT_TRUE(Load(CompressCacheImage(Image(stored)), &restored, &flag, !stored));
    EXPECT_EQ(flag, stored);
  }
}

TEST_F(CacheFixture, ImagesThatDoNotFitTheLoadAreNotUsed) {
  auto withHeader = [this](const std::u16string& model, const std::u16string& entry,
                           uint32_t psdhash, const std::string& records) {
    // Repeats WriteHeader with each field open to change, so a case can be wrong in one field
    // while the others fit.
    SerialStream image;
    image.WriteText(model);
    image.WriteText(entry);
    image.WriteU32(psdhash);
    image.WriteByte(false);
    return image.bytes() + records;
  };
  const std::string item = StorageRecord(u"kept", u"v");
  SerialStream otherFormat;
  SerialStream formatPayload;
  // One above the format this code writes, so the marker itself is well formed and only its number
  // is foreign.
  formatPayload.WriteU32(kCacheImageFormat + 1);
  otherFormat.WriteTextWithTrailer(kCacheMarkerTag, formatPayload.bytes());
  SerialStream lateMarker;
  SerialStream ownPayload;
  ownPayload.WriteU32(kCacheImageFormat);
  // This marker carries the right format number. The case that uses it is refused for its place
  // alone: a marker has to come before the first item.
  lateMarker.WriteTextWithTrailer(kCacheMarkerTag, ownPayload.bytes());
  SerialStream unknown;
  // Three tags of no known kind. They are passed over one by one, which leaves an image without a
  // single item, and that is not used either.
  unknown.WriteText(u"attribute");
  unknown.WriteText(u"feature");
  unknown.WriteText(u"");
  struct Case {
    const char* what;
    std::string image;
  };
  const Case cases[] = {
      {"another model", withHeader(u"N", u"model.psd", EntryHash(), item)},
      {"a model name differing in case", withHeader(u"m", u"model.psd", EntryHash(), item)},
      {"an entry the archive lacks", withHeader(u"M", u"gone.psd", EntryHash(), item)},
      {"a changed entry", withHeader(u"M", u"model.psd", EntryHash() + 1, item)},
      {"only unknown tags", withHeader(u"M", u"model.psd", EntryHash(), unknown.bytes())},
      {"no records", withHeader(u"M", u"model.psd", EntryHash(), "")},
      {"another build's format",
       withHeader(u"M", u"model.psd", EntryHash(), otherFormat.bytes() + item)},
      {"a marker after an item",
       withHeader(u"M", u"model.psd", EntryHash(), item + lateMarker.bytes())},
      {"a header cut short", withHeader(u"M", u"model.psd", EntryHash(), "").substr(0, 20)},
  };
  for (const Case& c : cases) {
    // Both the table and the flag must be as they were after a refusal, because the caller goes on
    // to fill the same table from the XML. The cut header ends at byte 20: 8 bytes for "M", 4 for
    // the next count, and only 8 of the 20 bytes of the entry name.
    ItemTable table;
    bool flag = true;
    EXPECT_FALSE(Load(CompressCacheImage(c.image), &table, &flag)) << c.what;
    EXPECT_EQ(table.size(), 0u) << c.what;
    EXPECT_TRUE(flag) << c.what << ": the flag is written only by a used cache";
  }
  // The same records behind the right header are used.
  ItemTable table;
  bool flag = true;
  EXPECT_TRUE(
      Load(CompressCacheImage(withHeader(u"M", u"model.psd", EntryHash(), item)), &table, &flag));
  EXPECT_NE(table.find(u"kept"), nullptr);
}

// The constraint lists a refused image placed in the table's arena are given back.
TEST_F(CacheFixture, ARefusedImageGivesBackTheListsItPlaced) {
  SerialStream header;
  WriteHeader(header, EntryHash());
  SerialStream pickOne;
  // This item has constraints on itself and on one of its options, so restoring it has to place
  // lists in the arena before the late marker is met.
  read_->find(u"paper_mediatype")->Serialize(pickOne);
  SerialStream lateMarker;
  SerialStream payload;
  payload.WriteU32(kCacheImageFormat);
  lateMarker.WriteTextWithTrailer(kCacheMarkerTag, payload.bytes());
  bool flag = true;

  ItemTable used;
  ASSERT_TRUE(Load(CompressCacheImage(header.bytes() + pickOne.bytes()), &used, &flag));
  // Without this check the second half would prove nothing: an arena that is not used at all would
  // also look unchanged.
  EXPECT_NE(used.Lists()->Position().next, nullptr);  // the record places lists at all

  ItemTable refused;
  // Taken before the load and compared field by field afterwards. The arena has to be rewound as
  // well as the items dropped, or each refused image would leave its lists behind for as long as
  // the table lives.
  const ListArena::Mark before = refused.Lists()->Position();
  ASSERT_FALSE(Load(CompressCacheImage(header.bytes() + pickOne.bytes() + lateMarker.bytes()),
                    &refused, &flag));
  EXPECT_EQ(refused.size(), 0u);
  const ListArena::Mark after = refused.Lists()->Position();
  EXPECT_EQ(after.newest, before.newest);
  EXPECT_EQ(after.next, before.next);
}

TEST_F(CacheFixture, ARecordCutShortEndsTheReadingWithTheItemsMadeSoFar) {
  SerialStream image;
  WriteHeader(image, EntryHash());
  // A tag of an unknown kind ahead of the items must not stop the reading.
  image.WriteText(u"unknown-tag");
  const std::string first = StorageRecord(u"first", u"1");
  const std::string second = StorageRecord(u"second", u"2");
  // A pick-one record of the fixture, cut in the middle of its options.
  SerialStream pickOne;
  read_->find(u"paper_mediatype")->Serialize(pickOne);
  // Half of the record keeps its tag and the fields after it readable, so the failure comes while
  // the item is being put together and not at its start.
  const std::string cut = pickOne.bytes().substr(0, pickOne.bytes().size() / 2);
  ItemTable table;
  bool flag = true;
  ASSERT_TRUE(
      Load(CompressCacheImage(image.bytes() + first + second + cut + first), &table, &flag));
  // The second copy of "first" after the cut does not show up. Once a record fails, its end is
  // unknown and there is no place from which reading could go on.
  EXPECT_EQ(testing::ItemNames(table), (std::vector<std::u16string>{u"first", u"second"}));
  EXPECT_FALSE(flag);
}

TEST_F(CacheFixture, RestoredItemsStartFromTheirDefaults) {
  // Current values that differ from the defaults, as another writer might have stored them.
  auto* media = dynamic_cast<PickOneItem*>(read_->find(u"paper_mediatype"));
  // Forced onto read_ before Image() is called, so the written records hold "thin" and "42" as
  // current values next to the unchanged defaults.
  ASSERT_TRUE(media->SetCurrentValue(u"thin", kSetForced));
  ASSERT_TRUE(read_->find(u"copies")->SetCurrentValue(u"42", kSetForced));
  ItemTable restored;
  bool flag = true;
  ASSERT_TRUE(Load(CompressCacheImage(Image()), &restored, &flag));
  auto* restoredMedia = dynamic_cast<PickOneItem*>(restored.find(u"paper_mediatype"));
  ASSERT_NE(restoredMedia, nullptr);
  EXPECT_EQ(restoredMedia->CurrentValue(), u"plain");
  // The value text and the selected option are kept separately and have to agree; a restore that
  // reset only the text would leave the option at "thin".
  EXPECT_EQ(restoredMedia->currentOption(), restoredMedia->FindOption(u"plain"));
  EXPECT_EQ(restored.find(u"copies")->CurrentValue(), u"1");
}

TEST_F(CacheFixture, TheSelectedOptionFollowsTheDefaultExpandedAtLoadTime) {
  std::string blob;
  {
    // Holds only inside this block, so the model is read and written under metric units and the
    // override ends before the one for inches starts.
    testing::MeasurementOverride metric(platform::Measurement::kMetric);
    auto read = testing::ReadModel<IndexedSource>(*archive_, u"M");
    ASSERT_EQ(read->find(u"size")->CurrentValue(), u"A4");
    blob = CompressCacheImage(BuildCacheImage(u"M", u"model.psd", EntryHash(), false, *read));
  }
  testing::MeasurementOverride inch(platform::Measurement::kInch);
  ItemTable restored;
  bool flag = true;
  ASSERT_TRUE(Load(blob, &restored, &flag));
  auto* size = dynamic_cast<PickOneItem*>(restored.find(u"size"));
  ASSERT_NE(size, nullptr);
  // The image keeps the expression "@measure:A4,letter" and not the "A4" it gave when written. It
  // is worked out again at load time, so a cache made under one measurement setting still gives
  // the right default under another.
  EXPECT_EQ(size->defaultValue(), u"letter");
  EXPECT_EQ(size->CurrentValue(), u"letter");
  EXPECT_EQ(size->currentOption(), size->FindOption(u"letter"));
}

// A default moved after the reading (as a customisation moves it) is not what the record keeps:
// the record keeps the expression the description wrote, plain value or not.
TEST_F(CacheFixture, ADefaultMovedAfterTheReadingStillWritesTheDescriptionsExpression) {
  struct Case {
    const char16_t* item;
    const char16_t* movedTo;
    const char16_t* expression;
  } const kCases[] = {
      {u"copies", u"7", u"1"},
      {u"jobname", u"other", u"job"},
      {u"paper_mediatype", u"thin", u"plain"},
      {u"size", u"A4", u"@measure:A4,letter"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Quote(c.item));
    CapsItem* item = read_->find(c.item);
    // Moves the default the way later code may, and checks that the value changes while the
    // expression stays.
    ASSERT_TRUE(item->SetDefaultValue(c.movedTo));
    EXPECT_EQ(item->defaultValue(), c.movedTo);
    EXPECT_EQ(item->defaultExpression(), c.expression);
    // Moved back onto the expression's own value, it still answers the same.
    ASSERT_TRUE(item->SetDefaultValue(c.expression[0] == u'@' ? u"letter" : c.expression));
    EXPECT_EQ(item->defaultExpression(), c.expression);
    // Moved away once more, so that the image built below is written while the defaults differ
    // from the description.
    ASSERT_TRUE(item->SetDefaultValue(c.movedTo));
  }
  ItemTable restored;
  bool flag = true;
  ASSERT_TRUE(Load(CompressCacheImage(Image()), &restored, &flag));
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Quote(c.item));
    ASSERT_NE(restored.find(c.item), nullptr);
    EXPECT_EQ(restored.find(c.item)->defaultExpression(), c.expression);
  }
  // "7" and "thin" are gone: the restored default is worked out from the stored expression, so a
  // move has to be made again after a load.
  EXPECT_EQ(restored.find(u"copies")->defaultValue(), u"1");
  EXPECT_EQ(restored.find(u"paper_mediatype")->defaultValue(), u"plain");
}

TEST_F(CacheFixture, APickOneWhoseDefaultNamesNoOptionIsLeftOutAsTheXmlReadingDoes) {
  // An image whose pick-one default names none of its options: the item is dropped, its
  // plug-in names record is passed over, and the next item is still read.
  SerialStream image;
  WriteHeader(image, EntryHash());
  SerialStream pickOne;
  read_->find(u"unit")->Serialize(pickOne);
  std::string record = pickOne.bytes();
  // "none" as it is stored: a count of (4 + 1) * 2 = 10, which is 0x0a, then ten bytes of text, 14
  // in all. The size is given because of the zero bytes inside.
  const std::string defaultText = std::string("\x0a\x00\x00\x00n\0o\0n\0e\0\0\0", 14);
  // The base record holds the current value, then the default text.
  const size_t at = record.find(defaultText, record.find(defaultText) + 1);
  ASSERT_NE(at, std::string::npos);
  // "what" has as many letters as "none", so the count stays right and the rest of the record
  // keeps its place.
  record.replace(at, defaultText.size(), std::string("\x0a\x00\x00\x00w\0h\0a\0t\0\0\0", 14));
  SerialStream names;
  // Follows the item it belongs to. As that item is dropped, the names must not end up on another
  // item or stop the reading.
  names.WriteTextWithTrailer(kPluginNamesTag, "x");
  const std::string blob =
      CompressCacheImage(image.bytes() + record + names.bytes() + StorageRecord(u"after", u"1"));
  ItemTable restored;
  bool flag = true;
  ASSERT_TRUE(Load(blob, &restored, &flag));
  EXPECT_EQ(testing::ItemNames(restored), (std::vector<std::u16string>{u"after"}));
}

TEST_F(CacheFixture, AnItemsCategorySourceAndReservedTextComeBackAsStored) {
  struct Case {
    const char16_t* reserved;
    const char16_t* source;
    const char16_t* category;
  } const kCases[] = {
      {u"reserved words", u"elsewhere", u"inner"},
      {u"", u"device", u"option"},
      {u"", u"plugin", u"plugin"},  // a stored category is taken as it stands
      {u"r", u"nooption", u"attribute"},
      {u"", u"", u""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Utf8(c.category));
    // Written field by field instead of through an item, because these combinations of category
    // and source need not be ones an item could be made with.
    SerialStream record;
    record.WriteText(u"storage");
    record.WriteU32(5);  // priority
    record.WriteText(u"odd");
    record.WriteText(u"1");  // current value
    record.WriteByte(false);
    record.WriteText(u"1");  // default
    record.WriteText(c.reserved);
    record.WriteByte(false);  // hidden
    record.WriteByte(false);  // hidden by the description
    // Each field has its own value where it can, so that two fields swapped by the reader would
    // show.
    record.WriteText(c.source);
    record.WriteU32(0);  // data info
    WriteConstraints(record, ConstraintList());
    record.WriteText(c.category);
    record.WriteU32(7);  // reserved number
    SerialStream image;
    WriteHeader(image, EntryHash());
    ItemTable table;
    bool flag = true;
    ASSERT_TRUE(Load(CompressCacheImage(image.bytes() + record.bytes()), &table, &flag));
    CapsItem* item = table.find(u"odd");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ReservedText(), c.reserved);
    EXPECT_EQ(item->Source(), c.source);
    EXPECT_EQ(item->Category(), c.category);
    EXPECT_EQ(item->Describe().reservedText, c.reserved);
    SerialStream again;
    item->Serialize(again);
    // The strongest check: writing the item again must give each byte back, including the reserved
    // number 7, which none of the checks above look at.
    EXPECT_EQ(again.bytes(), record.bytes());
  }
}

// ---- Damaged and hostile blobs ----

std::string LengthField(uint32_t length) {
  std::string field(4, '\0');
  // Lowest byte first, as the blob stores it: 5000 is 0x1388 and gives the bytes 88 13 00 00.
  for (int i = 0; i < 4; ++i) field[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return field;
}

TEST_F(CacheFixture, DamagedBlobsAreNotUsed) {
  const std::string image = Image();
  const std::string blob = CompressCacheImage(image);
  ASSERT_GT(blob.size(), 8u);
  // The blob without its four length bytes, so that a case can pair the intact zlib stream with a
  // wrong length.
  const std::string stream = blob.substr(4);
  const uint32_t length = static_cast<uint32_t>(image.size());
  struct Case {
    const char* what;
    std::string blob;
  };
  // The length must match what the stream unpacks to exactly, so one byte more or less is refused.
  // In the 50000 case, deflate packs at best about 1032 to 1, so 20 bytes can reach roughly 20640.
  // The last case flips a bit in the Adler-32 sum that ends a zlib stream, with the data itself
  // intact.
  std::vector<Case> cases = {
      {"empty", ""},
      {"only a length", LengthField(length)},
      {"zero length", LengthField(0) + stream},
      {"a length one short", LengthField(length - 1) + stream},
      {"a length one long", LengthField(length + 1) + stream},
      {"a huge length", LengthField(0xFFFFFFFFu) + stream},
      {"a length over the bound", LengthField(kMaxCacheImageBytes + 1) + stream},
      {"a length zlib cannot reach from so few bytes", LengthField(50000) + stream.substr(0, 20)},
      {"not zlib", LengthField(length) + std::string(stream.size(), 'x')},
      {"a checksum of other bytes",
       blob.substr(0, blob.size() - 1) + static_cast<char>(blob.back() ^ 0x01)},
  };
  // Cuts start at 5, the first size with any stream byte after the length, and go on in steps of
  // 7, so they land in the zlib header, the data and the checksum without trying each size.
  for (size_t cut = 5; cut < blob.size(); cut += 7) {
    cases.push_back({"truncated", blob.substr(0, cut)});
  }
  for (const Case& c : cases) {
    ItemTable table;
    bool flag = true;
    EXPECT_FALSE(Load(c.blob, &table, &flag)) << c.what << " (" << c.blob.size() << " bytes)";
    EXPECT_EQ(table.size(), 0u) << c.what;
  }
}

TEST_F(CacheFixture, BytesAfterTheZlibStreamArePassedOver) {
  const std::string blob = CompressCacheImage(Image());
  ItemTable plain;
  ItemTable padded;
  bool flag = false;
  ASSERT_TRUE(Load(blob, &plain, &flag));
  // The zlib stream marks its own end, so what follows it does not count as damage. The length
  // field still speaks only of the unpacked image.
  ASSERT_TRUE(Load(blob + std::string(16, '\x5a'), &padded, &flag));
  EXPECT_EQ(padded.size(), plain.size());
}

TEST_F(CacheFixture, ABitFlippedBlobIsRefusedOrGivesTheSameItems) {
  SerialStream header;
  WriteHeader(header, EntryHash());
  // A small image, because each bit of the blob means one full load.
  const std::string image =
      header.bytes() + StorageRecord(u"one", u"1") + StorageRecord(u"two", u"2");
  const std::string blob = CompressCacheImage(image);
  int used = 0;
  for (size_t bit = 0; bit < blob.size() * 8; ++bit) {
    std::string flipped = blob;
    // Turns over exactly one bit, in the length, the zlib header, the data or the checksum
    // depending on where it lies.
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    ItemTable table;
    bool flag = true;
    if (!Load(flipped, &table, &flag)) {
      EXPECT_EQ(table.size(), 0u) << "bit " << bit;
      continue;
    }
    // Only the unused padding bits of the last deflate byte can change without zlib noticing,
    // and then the image is the one written.
    ++used;
    EXPECT_EQ(testing::ItemNames(table), (std::vector<std::u16string>{u"one", u"two"}))
        << "bit " << bit;
    EXPECT_EQ(table.find(u"two")->CurrentValue(), u"2") << "bit " << bit;
  }
  // A deflate stream ends inside a byte and can leave at most 7 bits of it unused, so 8 or more
  // accepted blobs would mean that a changed bit of real data had slipped through.
  EXPECT_LT(used, 8);
}

TEST_F(CacheFixture, HugeCountsInsideAnImageAllocateNothingAndEndTheReading) {
  // Records claiming four thousand million options, datainfo entries or constraints.
  SerialStream header;
  WriteHeader(header, EntryHash());
  // A good item ahead of the bad one, so the load succeeds and the test can see that just the bad
  // record is lost.
  const std::string kept = StorageRecord(u"kept", u"1");
  SerialStream base;
  read_->find(u"unit")->Serialize(base);
  const std::string record = base.bytes();
  // The option count of "unit" follows its base record; find it as the u32 2 before "poe".
  SerialStream poe;
  poe.WriteText(u"poe");
  // Searches for the stored text of the first option's tag, count included, which makes a chance
  // match less likely. The four bytes before it are the option count replaced below.
  const size_t options = record.find(poe.bytes());
  ASSERT_NE(options, std::string::npos);
  std::string hugeOptions = record;
  hugeOptions.replace(options - 4, 4, LengthField(0xFFFFFFFFu));
  std::string manyOptions = record;
  // About a million options is a count that could still be allocated, unlike the largest one, yet
  // the few bytes left in the record cannot hold them. Both have to be refused by comparing the
  // count with the bytes that remain.
  manyOptions.replace(options - 4, 4, LengthField(1u << 20));
  for (const std::string& bad : {hugeOptions, manyOptions}) {
    ItemTable table;
    bool flag = true;
    ASSERT_TRUE(Load(CompressCacheImage(header.bytes() + kept + bad), &table, &flag));
    EXPECT_EQ(testing::ItemNames(table), (std::vector<std::u16string>{u"kept"}));
  }
}

TEST(DescriptionCacheWrite, TheBlobIsTheImageLengthAndItsZlibStream) {
  const std::string image(5000, 'a');
  const std::string blob = CompressCacheImage(image);
  ASSERT_GT(blob.size(), 4u);
  // The length is that of the image before packing, so the reader knows the size of its buffer in
  // advance.
  EXPECT_EQ(blob.substr(0, 4), LengthField(5000));
  std::string back(5000, '\0');
  // uncompress takes the size of the buffer here and replaces it with the size written. It needs
  // the zlib stream alone, so the four length bytes are skipped in the call.
  uLongf length = back.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &length,
                       reinterpret_cast<const Bytef*>(blob.data() + 4), blob.size() - 4),
            Z_OK);
  EXPECT_EQ(back, image);
  // An empty image gives no blob at all rather than a zero length with an empty stream, a form the
  // loader would turn down.
  EXPECT_EQ(CompressCacheImage(""), "");
}

}  // namespace
}  // namespace capsdb
