/*
 * Checks which byte strings load as a checksum document, and that attributes are then read from
 * its first key element. Loading gives null for anything else.
 */
#include "capsdb/xml/checksum_document.h"

#include <gtest/gtest.h>

namespace capsdb {
namespace {

// The root's name, its version and a key element directly below it all count. The key's value does
// not, so a key without one is still accepted.
TEST(ChecksumDocument, AcceptsVersionOneWithAKeyChild) {
  struct Case {
    const char* label;
    const char* bytes;
    bool accepted;
  };
  const Case cases[] = {
      {"key with value", "<psdhash version=\"1.0\"><key value=\"1A2B\"/></psdhash>", true},
      {"key without value", "<psdhash version=\"1.0\"><key/></psdhash>", true},
      {"key after other nodes", "<psdhash version=\"1.0\"><!--c--> <x/><key/></psdhash>", true},
      {"version 1.1", "<psdhash version=\"1.1\"><key/></psdhash>", false},
      {"version missing", "<psdhash><key/></psdhash>", false},
      {"no children", "<psdhash version=\"1.0\"/>", false},
      {"no key child", "<psdhash version=\"1.0\"><value/>key</psdhash>", false},
      {"key only as a grandchild", "<psdhash version=\"1.0\"><x><key/></x></psdhash>", false},
      {"other root", "<psd version=\"1.0\"><key/></psd>", false},
      {"not XML", "1A2B", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChecksumDocument::FromMemory(c.bytes) != nullptr, c.accepted) << c.label;
  }
}

// An empty attribute is present and differs from an absent one. The version stands on the root and
// not on the key, so it reads as absent.
TEST(ChecksumDocument, AttributeReadsTheFirstKey) {
  auto checksum = ChecksumDocument::FromMemory(
      "<psdhash version=\"1.0\"><key value=\"0x1A2B\" extra=\"\"/><key value=\"FF\"/></psdhash>");
  ASSERT_NE(checksum, nullptr);
  EXPECT_EQ(checksum->Attribute(u"value"), OptionalText(u"0x1A2B"));
  EXPECT_EQ(checksum->Attribute(u"extra"), OptionalText(u""));
  EXPECT_EQ(checksum->Attribute(u"version"), OptionalText());
}

}  // namespace
}  // namespace capsdb
