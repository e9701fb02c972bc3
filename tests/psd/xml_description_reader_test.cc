// The XML reader reads integers from a value's UTF-8 bytes; it must read what ParseDecimal
// reads from the UTF-16 text, which the other readers and the items use.
#include "capsdb/psd/xml_description_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "capsdb/base/platform.h"
#include "capsdb/items/range_item.h"

namespace capsdb {
namespace {

TEST(XmlDescriptionReader, IntegersFromBytesReadAsParseDecimalReads) {
  const char* const texts[] = {"",
                               "0",
                               "42",
                               "-17",
                               "+8",
                               "-",
                               "+",
                               "--3",
                               " \t\n\v\f\r12",
                               "12 ",
                               "12x3",
                               "x12",
                               "007",
                               "2147483647",
                               "2147483648",
                               "-2147483648",
                               "-2147483649",
                               "99999999999999999999",
                               "-99999999999999999999",
                               "\xC2\xA0"
                               "5",
                               "5\xC3\xA9",
                               "\xEF\xBC\x95",
                               " - 4",
                               "1.5"};
  for (const char* text : texts) {
    EXPECT_EQ(description::DecimalFromBytes(text), ParseDecimal(platform::Utf16FromUtf8(text)))
        << '"' << text << '"';
  }
}

}  // namespace
}  // namespace capsdb
