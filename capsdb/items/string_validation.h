// Checks of a string item's value against one of its limits: the length in bytes of the
// thread's ANSI code page, the character class with optional extra characters, and the
// shortening used for values taken from the login user name.
#ifndef CAPSDB_ITEMS_STRING_VALIDATION_H_
#define CAPSDB_ITEMS_STRING_VALIDATION_H_

#include <string>

#include "capsdb/items/item_types.h"

namespace capsdb {

// min <= length <= max; an empty value also passes unless both `required` and `strict` hold.
bool LengthCheck(const std::u16string& value, const StringLimitInfo& limit, bool strict);
// Every code unit passes the chartype's class or is one of its extra characters.
bool CharacterCheck(const std::u16string& value, const std::u16string& chartype);
// Whether the name is one of the character classes the check knows; any other name lets every
// code unit pass.
bool IsKnownCharacterClass(const std::u16string& name);
bool ValueCheck(const std::u16string& value, const StringLimitInfo& limit, bool strict);
// Drops trailing code units until the value fits max; false (value untouched) when it already
// fits or is shorter than min.
bool Shorten(std::u16string* value, const StringLimitInfo& limit);

}  // namespace capsdb

#endif  // CAPSDB_ITEMS_STRING_VALIDATION_H_
