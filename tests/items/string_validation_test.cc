/*
 * Checks how text values are tested against a character class and a byte-length range, and how an
 * overlong value is cut back. The character tests run tables of values through one helper that
 * takes a chartype string. The length and shortening tests put an ANSI codeset in force first,
 * because the same text has a different length under another code page. ValueCheck is tested as
 * the two checks combined.
 */
#include "capsdb/items/string_validation.h"

#include <gtest/gtest.h>

#include "support/constraint_fixtures.h"

namespace capsdb {
namespace {

using testing::Limit;
using testing::ScopedAnsiCodeset;
using testing::Utf8;

// The chartype is not stored here, because one list of cases shares it.
struct CheckCase {
  std::u16string value;
  bool passes;
};

// EXPECT lets the remaining values run after a mismatch. The trace carries both chartype and
// value, since a failure is reported at the line in this helper whichever test called it.
void ExpectCharacterCheck(const std::u16string& chartype, const std::vector<CheckCase>& cases) {
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(Utf8(u"chartype [" + chartype + u"] value [" + c.value + u"]"));
    EXPECT_EQ(CharacterCheck(c.value, chartype), c.passes);
  }
}

TEST(StringCharacterCheck, Classes) {
  // A letter outside ASCII fails, and the empty value passes because it holds no unit to refuse.
  ExpectCharacterCheck(
      u"alphabet",
      {{u"abcXYZ", true}, {u"abc1", false}, {u"a b", false}, {u"\u00e9", false}, {u"", true}});
  // The class admits digits, not number syntax, so a sign or a decimal point fails. U+FF11 is the
  // fullwidth digit one, which shows that only ASCII digits count.
  ExpectCharacterCheck(
      u"numeric", {{u"0123456789", true}, {u"-1", false}, {u"1.5", false}, {u"\uff11", false}});
  ExpectCharacterCheck(u"alphanumeric",
                       {{u"abcd1234", true}, {u"caf\u00e9", false}, {u"ab_c", false}});
  // The class runs from the space (0x20) to the tilde (0x7E), so 0x7F is the first unit past its
  // end.
  ExpectCharacterCheck(
      u"printableascii",
      {{u" !~azAZ09", true}, {u"\x7f", false}, {u"\t", false}, {u"\u00e9", false}});
  // This class takes a tab and the tried units from 0x80 up to 0xFFFF, but refuses the double
  // quote, line feed, carriage return and 0x7F.
  ExpectCharacterCheck(u"validpjl", {{u"\u65e5\u672c\u8a9e\u306e\u6587\u66f8", true},
                                     {u"a\tb", true},
                                     {u"\u00e9\u0080\uffff", true},
                                     {u"say \"hi\"", false},
                                     {u"line\nfeed", false},
                                     {u"\r", false},
                                     {u"\x7f", false},
                                     {u"'single'", true}});
  // "nocheck" and unknown class names (compared with case) accept every code unit.
  for (const std::u16string chartype : {u"nocheck", u"anything", u"Numeric", u"ALPHABET"}) {
    // The value mixes a quote, a line feed, a control unit and a non-ASCII letter, so the known
    // restrictive classes would refuse it.
    ExpectCharacterCheck(chartype, {{u"\"\n\x01\u00e9 x", true}, {u"", true}});
  }
}

TEST(StringCharacterCheck, ExtraCharacters) {
  // 0x2D is the hyphen. It is admitted at any position, so "1-2-3" passes as well as "-12".
  ExpectCharacterCheck(u"numeric;0x2D", {{u"-12", true}, {u"1-2-3", true}, {u"1.2", false}});
  // Commas part the codes, and prefix and hex digits may be in either case. 0x2E is the full stop.
  ExpectCharacterCheck(u"numeric;0x2d,0X2E", {{u"-1.2", true}, {u"+1", false}});
  // Only elements starting with 0x or 0X count.
  ExpectCharacterCheck(u"numeric;2D,0x2E", {{u"1.2", true}, {u"-1", false}});
  // Without the leading 0 the element is skipped, and the rest of the chartype still applies.
  ExpectCharacterCheck(u"numeric;x2D", {{u"-1", false}});
  // Reduced to the low 8 bits.
  ExpectCharacterCheck(u"numeric;0x12D", {{u"-1", true}});
  // Digits stop at the first character that is not one.
  ExpectCharacterCheck(u"numeric;0x2Dzz", {{u"-1", true}});
  // From 0x80 on an extra character is negative and matches nothing.
  ExpectCharacterCheck(u"numeric;0xB0", {{u"12\u00b0", false}, {u"12", true}, {u"-1", false}});
  // As a signed 8-bit number 0xE9 is 233 - 256 = -23, which cannot equal the code unit 233.
  ExpectCharacterCheck(u"alphabet;0xE9", {{u"caf\u00e9", false}});
  ExpectCharacterCheck(u"alphabet;0x20,0x2D", {{u"a-b c", true}, {u"a_b", false}});
}

TEST(StringCharacterCheck, ChartypeSplitting) {
  // Empty chartype: no piece, so nothing passes, not even the empty value.
  ExpectCharacterCheck(u"", {{u"abc", false}, {u"", false}});
  // A trailing ";" adds no piece.
  ExpectCharacterCheck(u"numeric;", {{u"12", true}, {u"-1", false}});
  // This is two pieces, not three, so the extra hyphen still works.
  ExpectCharacterCheck(u"numeric;0x2D;", {{u"-1", true}});
  // Empty pieces between separators count.
  ExpectCharacterCheck(u"numeric;;", {{u"12", true}, {u"-1", false}});
  ExpectCharacterCheck(u";;", {{u"anything", true}, {u"", true}});
  ExpectCharacterCheck(u";", {{u"anything", true}});
  ExpectCharacterCheck(u";0x2D", {{u"anything", true}});
  // Three pieces or more: nothing passes.
  ExpectCharacterCheck(u"numeric;0x2D;0x2E", {{u"12", false}, {u"", false}});
  // After the last ";" is discounted, three pieces remain, and that count refuses even a class
  // that otherwise accepts everything.
  ExpectCharacterCheck(u"nocheck;;;", {{u"x", false}});
  ExpectCharacterCheck(u";;;", {{u"", false}});
}

TEST(StringLengthCheck, CountsBytesOfTheThreadCodePage) {
  struct Case {
    std::string codeset;
    std::u16string value;
    int32_t min;
    int32_t max;
    bool passes;
  };
  // Each character takes two bytes in CP932, so the length is 8 there and 4 under CP1252.
  const std::u16string fourKanji = u"\u6f22\u5b57\u6f22\u5b57";
  const Case cases[] = {
      {"CP1252", u"abcdefgh", 0, 8, true},
      {"CP1252", u"abcdefghi", 0, 8, false},
      {"CP1252", u"ab", 3, 8, false},
      {"CP1252", u"\u00e9\u00e9\u00e9", 3, 3, true},
      // Characters the code page lacks count one byte each.
      {"CP1252", fourKanji, 4, 4, true},
      {"CP932", fourKanji, 8, 8, true},
      {"CP932", fourKanji, 0, 7, false},
      {"CP932", u"ab\u6f22", 4, 4, true},
      {"UTF-8", u"\u00e9", 2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset + " " + Utf8(c.value));
    // LengthCheck takes no code page argument, so this object has to be alive while it runs.
    ScopedAnsiCodeset codeset(c.codeset);
    // Strictness must not change the verdict for a value that is not empty.
    for (const bool strict : {false, true}) {
      EXPECT_EQ(LengthCheck(c.value, Limit(c.min, c.max), strict), c.passes) << strict;
    }
  }
}

TEST(StringLengthCheck, EmptyValue) {
  struct Case {
    bool required;
    bool strict;
    int32_t min;
    bool passes;
  };
  // The minimum is applied to an empty value only when it is both required and strict: zero bytes
  // then fail against 3 and pass against 0. The other combinations pass despite a minimum of 3.
  const Case cases[] = {
      {false, false, 3, true}, {false, true, 3, true}, {true, false, 3, true},
      {true, true, 3, false},  {true, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.required) + std::to_string(c.strict) + std::to_string(c.min));
    EXPECT_EQ(LengthCheck(u"", Limit(c.min, 8, u"nocheck", c.required), c.strict), c.passes);
  }
}

TEST(StringLengthCheck, FailedConversionFails) {
  // With no usable conversion the byte length is unknown. That counts as a failure, although three
  // letters would fit 0..8, and Shorten must then leave the text as it was.
  ScopedAnsiCodeset codeset("CAPSDB-NO-SUCH-CODESET");
  EXPECT_FALSE(LengthCheck(u"abc", Limit(0, 8), false));
  std::u16string value = u"abcdefghijkl";
  EXPECT_FALSE(Shorten(&value, Limit(0, 10)));
  EXPECT_EQ(value, u"abcdefghijkl");
}

TEST(StringValueCheck, LengthThenCharacters) {
  ScopedAnsiCodeset codeset("CP1252");
  const StringLimitInfo limit = Limit(0, 8, u"alphanumeric");
  EXPECT_TRUE(ValueCheck(u"abcd1234", limit, true));
  EXPECT_FALSE(ValueCheck(u"abcd12345", limit, true));
  EXPECT_FALSE(ValueCheck(u"caf\u00e9", limit, true));
  EXPECT_TRUE(ValueCheck(u"", limit, true));
  // Zero bytes satisfy the length range, so the refusal comes from the empty chartype.
  EXPECT_FALSE(ValueCheck(u"", Limit(0, 8, u""), false));
}

TEST(StringShorten, DropsTrailingCodeUnitsUntilTheValueFits) {
  struct Case {
    std::string codeset;
    std::u16string value;
    int32_t min;
    int32_t max;
    bool shortened;
    std::u16string after;
  };
  // Whole code units are dropped, so the result can end below the maximum. Six kanji are 12 bytes
  // in CP932; with a maximum of 7 three remain, 6 bytes, because a fourth would make 8.
  const Case cases[] = {
      {"CP1252", u"abcdefghijkl", 0, 10, true, u"abcdefghij"},
      {"CP1252", u"abcdefghij", 0, 10, false, u"abcdefghij"},
      {"CP1252", u"abc", 5, 10, false, u"abc"},
      // Longer than max but shorter than min: left alone.
      {"CP1252", u"abcdef", 8, 4, false, u"abcdef"},
      {"CP1252", u"abcdef", 0, 0, true, u""},
      {"CP932", u"\u6f22\u5b57\u6f22\u5b57\u6f22\u5b57", 0, 7, true, u"\u6f22\u5b57\u6f22"},
      {"CP932", u"a\u6f22\u5b57", 0, 4, true, u"a\u6f22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset + " " + Utf8(c.value));
    ScopedAnsiCodeset codeset(c.codeset);
    std::u16string value = c.value;
    // The result tells whether text was removed, not whether the value fits: "abc" is under its
    // minimum of 5 and still gives false.
    EXPECT_EQ(Shorten(&value, Limit(c.min, c.max)), c.shortened);
    EXPECT_EQ(value, c.after);
  }
}

}  // namespace
}  // namespace capsdb
