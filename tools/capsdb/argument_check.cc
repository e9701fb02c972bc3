/*
 * Validates a parsed command line: the JSON texts of the multi-item edits, then whether the
 * command has the printer or store it depends on. CheckArguments stops at the first problem and
 * returns it as a message for the user. MultiEditNames parses the same text again but reports no
 * errors, so it relies on CheckArguments having passed first.
 */
#include "argument_check.h"

#include <json/json.h>

#include <memory>

namespace capsdb::tool {

namespace {

std::optional<Json::Value> Parse(const std::string& text, std::string* errors) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  // Without these two settings the parser would accept text after the value, and {"A":"1","A":"2"}
  // would lose one of its entries unnoticed.
  builder["failIfExtra"] = true;
  builder["rejectDupKeys"] = true;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &root, errors)) return std::nullopt;
  return root;
}

// jsoncpp's first error on one line: "* Line 1, Column 2\n  Missing '}'..." becomes
// "line 1, column 2: Missing '}'...".
std::string FirstError(const std::string& errors) {
  std::string text = errors.rfind("* ", 0) == 0 ? errors.substr(2) : errors;
  const size_t next = text.find("\n* ");
  if (next != std::string::npos) text.resize(next);
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    // A line break and the indentation after it shrink to ": ", and a break at the very end adds
    // nothing.
    if (text[i] == '\n') {
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      if (i + 1 < text.size()) line += ": ";
    } else {
      line += text[i];
    }
  }
  if (line.rfind("Line ", 0) == 0) line[0] = 'l';
  const size_t column = line.find(", Column ");
  // The offset of 2 steps over the comma and the space to the capital C.
  if (column != std::string::npos) line[column + 2] = 'c';
  return line;
}

std::optional<std::string> CheckMultiEdit(const Edit& edit) {
  // Any kind other than kSetMany is treated as a reset, so the caller has to filter the edits
  // first.
  const bool set = edit.kind == Edit::Kind::kSetMany;
  const std::string option = set ? "--set-many" : "--reset-many";
  const std::string wanted = set ? "an object of names and string values, {\"NAME\": \"VALUE\"}"
                                 : "an array of names, [\"NAME\", ...]";
  std::string errors;
  const std::optional<Json::Value> root = Parse(edit.value, &errors);
  if (!root) return option + " needs " + wanted + ": " + FirstError(errors);
  if (set) {
    // Valid JSON can still have the wrong shape, such as an array given to --set-many, so the type
    // is checked apart from the parse.
    if (!root->isObject()) return option + " needs " + wanted;
    for (const std::string& name : root->getMemberNames()) {
      if (!(*root)[name].isString()) {
        return option + " needs " + wanted + ": the value of \"" + name + "\" is not a string";
      }
    }
  } else {
    if (!root->isArray()) return option + " needs " + wanted;
    for (const Json::Value& name : *root) {
      if (!name.isString()) return option + " needs " + wanted + ": not every element is a string";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckArguments(const Options& options) {
  for (const Edit& edit : options.edits) {
    if (edit.kind != Edit::Kind::kSetMany && edit.kind != Edit::Kind::kResetMany) continue;
    if (std::optional<std::string> problem = CheckMultiEdit(edit)) return problem;
  }
  if (options.command == Command::kUpdate && !options.printer) {
    return "update needs a printer to ask: name one with --printer SCENARIO.json";
  }
  const bool store_only = options.command == Command::kSet || options.command == Command::kReset ||
                          options.command == Command::kRcf ||
                          options.command == Command::kRcfRemove;
  if (store_only && options.no_store) {
    return "--no-store leaves this command no store to work on";
  }
  return std::nullopt;
}

// Returns an empty list for text that does not parse or is neither an object nor an array, and
// skips array elements that are not strings.
std::vector<std::string> MultiEditNames(const Edit& edit) {
  std::string errors;
  const std::optional<Json::Value> root = Parse(edit.value, &errors);
  if (!root) return {};
  if (root->isObject()) return root->getMemberNames();
  std::vector<std::string> names;
  if (root->isArray()) {
    for (const Json::Value& name : *root) {
      if (name.isString()) names.push_back(name.asString());
    }
  }
  return names;
}

}  // namespace capsdb::tool
