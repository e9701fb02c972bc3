// Checks of a customisation document before the tool stores it over a working one: whether it is
// a well-formed "rcf" document at all, and which of the item and option names it uses the model
// lacks. The library skips such names silently; an administrator wants to hear of them. Nothing
// here owns state: each check parses its own copy of the bytes.
#ifndef CAPSDB_TOOLS_CAPSDB_RCF_CHECK_H_
#define CAPSDB_TOOLS_CAPSDB_RCF_CHECK_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace capsdb::tool {

// Nothing when the bytes are a well-formed document with the root element "rcf"; otherwise
// "PATH:LINE: libxml2's message", or what else is wrong, prefixed by the path.
std::optional<std::string> CheckRcfDocument(const std::string& path, const std::string& bytes);

// What the name check needs to know of the model: whether an item exists, and the option names
// of a pick-one item (nothing for an item of another type or an unknown one).
struct ModelNames {
  std::function<bool(const std::string&)> has_item;
  std::function<std::optional<std::vector<std::string>>(const std::string&)> options_of;
};

// One warning per item or option name of the feature-lock, device-settings and modify-item
// sections that the model does not have, in document order. Pop-up fields are not items and
// are not checked.
std::vector<std::string> UnknownRcfNames(const std::string& bytes, const ModelNames& model);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_RCF_CHECK_H_
