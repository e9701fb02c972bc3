/*
 * Parses a customisation document and reports what is wrong with it in two separate steps.
 * CheckRcfDocument stops at the first problem that makes the document unusable, while
 * UnknownRcfNames walks the sections under the root and gathers warnings about names the model
 * lacks. The section functions share one NameChecker, which asks the model through the ModelNames
 * callbacks and collects the warnings. Both entry points parse the bytes themselves, so neither
 * needs the other to have run.
 */
#include "rcf_check.h"

#include <algorithm>
#include <memory>

#include "capsdb/xml/xml_check.h"
#include "capsdb/xml/xml_document.h"
#include "text.h"

namespace capsdb::tool {

namespace {

// A missing attribute and an empty one both come back as an empty string; a caller that must tell
// them apart uses HasAttribute as well.
std::string AttributeOf(const XmlElement& element, std::u16string_view name) {
  const OptionalText text = element.Attribute(name);
  return text.IsPresent() ? Utf16ToUtf8(text.Value()) : std::string();
}

bool HasAttribute(const XmlElement& element, std::u16string_view name) {
  return element.Attribute(name).IsPresent();
}

// Holds a reference to the model's callbacks, so the ModelNames passed in must outlive the
// checker.
class NameChecker {
 public:
  explicit NameChecker(const ModelNames& model) : model_(model) {}

  // True when the item exists; warns once per section element otherwise.
  bool CheckItem(const std::string& section, const std::string& name) {
    if (model_.has_item(name)) return true;
    Warn(section + " names item " + "\"" + name + "\", which the model does not have");
    return false;
  }

  // Checks an option name of an existing item; items that are not pick-one take any value.
  void CheckOption(const std::string& section, const std::string& item, const std::string& what,
                   const std::string& option) {
    const std::optional<std::vector<std::string>> options = model_.options_of(item);
    // An empty optional means any value is accepted, so it returns without a warning, just as a
    // match does. A list that is present but has no entries matches nothing and does lead to a
    // warning.
    if (!options || std::find(options->begin(), options->end(), option) != options->end()) return;
    Warn(section + " item " + "\"" + item + "\" " + what + " \"" + option + "\"" +
         ", which is not one of its options");
  }

  // Moves the list out of the checker, so it is meant to be called once, after the last section.
  std::vector<std::string> TakeWarnings() { return std::move(warnings_); }

 private:
  void Warn(std::string warning) {
    // Duplicates are found by their whole text, which includes the section name. The same unknown
    // item is therefore reported once for "featurelock" and once more for "modifyitem". First
    // appearance sets the order.
    if (std::find(warnings_.begin(), warnings_.end(), warning) == warnings_.end()) {
      warnings_.push_back(std::move(warning));
    }
  }

  const ModelNames& model_;
  std::vector<std::string> warnings_;
};

void CheckFeatureLock(const XmlElement& section, NameChecker* checker) {
  for (XmlElement item = section.FirstChildElement(); item; item = item.NextSiblingElement()) {
    if (!item.IsNamed(u"item")) continue;
    const std::string name = AttributeOf(item, u"name");
    // The options of an unknown item cannot be looked up, so one warning about the item stands for
    // everything below it.
    if (!checker->CheckItem("featurelock", name)) continue;
    const std::string fixed = AttributeOf(item, u"fixvalue");
    // A fixed value with "@" is replaced by the login name when the document is applied.
    if (HasAttribute(item, u"fixvalue") && fixed.find('@') == std::string::npos) {
      checker->CheckOption("featurelock", name, "fixes the value", fixed);
    }
    for (XmlElement pick = item.FirstChildElement(); pick; pick = pick.NextSiblingElement()) {
      if (pick.IsNamed(u"pickone")) {
        checker->CheckOption("featurelock", name, "allows", AttributeOf(pick, u"name"));
      }
    }
  }
}

void CheckDeviceSettings(const XmlElement& section, NameChecker* checker) {
  for (XmlElement item = section.FirstChildElement(); item; item = item.NextSiblingElement()) {
    if (!item.IsNamed(u"item")) continue;
    const std::string name = AttributeOf(item, u"name");
    if (checker->CheckItem("devicesettings", name)) {
      checker->CheckOption("devicesettings", name, "sets", AttributeOf(item, u"value"));
    }
  }
}

void CheckModifyItems(const XmlElement& section, NameChecker* checker) {
  for (XmlElement item = section.FirstChildElement(); item; item = item.NextSiblingElement()) {
    // Only the item name is checked in this section, so the result of CheckItem is not needed.
    if (item.IsNamed(u"item")) checker->CheckItem("modifyitem", AttributeOf(item, u"name"));
  }
}

}  // namespace

std::optional<std::string> CheckRcfDocument(const std::string& path, const std::string& bytes) {
  if (const std::optional<XmlProblem> problem = FindXmlProblem(bytes)) {
    return path + ":" + (problem->line > 0 ? std::to_string(problem->line) + ":" : "") + " " +
           problem->message;
  }
  const std::unique_ptr<XmlDocument> document = XmlDocument::FromMemory(bytes);
  if (!document) return path + ": not an XML document";
  if (!document->Root().IsNamed(u"rcf")) {
    return path + ": not a customisation document: its root element is " +
           Shown(Utf16ToUtf8(document->Root().Name())) + ", not rcf";
  }
  return std::nullopt;
}

std::vector<std::string> UnknownRcfNames(const std::string& bytes, const ModelNames& model) {
  const std::unique_ptr<XmlDocument> document = XmlDocument::FromMemory(bytes);
  // Bytes that cannot be parsed give no warnings, so an empty result alone does not show that the
  // document is usable; CheckRcfDocument answers that.
  if (!document) return {};
  NameChecker checker(model);
  const XmlElement root = document->Root();
  // Only direct children of the root count as sections, and those with other names are passed
  // over. A section that occurs twice is checked twice, with repeated warnings dropped by the
  // checker.
  for (XmlElement section = root.FirstChildElement(); section;
       section = section.NextSiblingElement()) {
    if (section.IsNamed(u"featurelock")) CheckFeatureLock(section, &checker);
    if (section.IsNamed(u"devicesettings")) CheckDeviceSettings(section, &checker);
    if (section.IsNamed(u"modifyitem")) CheckModifyItems(section, &checker);
  }
  return checker.TakeWarnings();
}

}  // namespace capsdb::tool
