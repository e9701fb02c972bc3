/*
 * Finds the attribute by string view directly, since the map's transparent comparator needs no
 * temporary key.
 */
#include "capsdb/xml/element_record.h"

namespace capsdb {

OptionalText ElementRecord::Attribute(std::u16string_view name) const {
  auto it = attributes_.find(name);
  if (it == attributes_.end()) return OptionalText();
  return OptionalText(it->second);
}

}  // namespace capsdb
