// The JSON form of a report: the same facts as the readable form, with every record field.
#include <json/json.h>

#include <memory>

#include "report.h"

namespace capsdb::tool {

namespace {

// An empty list gives [], not null, so a reader of the output can loop without a check.
Json::Value Strings(const std::vector<std::string>& texts) {
  Json::Value array(Json::arrayValue);
  for (const std::string& text : texts) array.append(text);
  return array;
}

// The member names are the ones the plug-in file uses for its reasons, so the two forms can be
// compared directly.
Json::Value Reasons(const std::vector<ReasonView>& reasons) {
  Json::Value array(Json::arrayValue);
  for (const ReasonView& reason : reasons) {
    Json::Value entry(Json::objectValue);
    entry["active"] = reason.active;
    Json::Value conditions(Json::arrayValue);
    for (const ConditionView& condition : reason.conditions) {
      Json::Value object(Json::objectValue);
      object["name"] = condition.name;
      object["operator"] = condition.op;
      object["value"] = condition.value;
      conditions.append(object);
    }
    entry["conditions"] = conditions;
    array.append(entry);
  }
  return array;
}

// Type-specific parts are present only where they apply: "options" for "pickone", even when the
// list is empty, and "range", "string" and "table" only when the view holds that limit.
Json::Value Item(const ItemView& item) {
  Json::Value object(Json::objectValue);
  object["name"] = item.name;
  object["type"] = item.type;
  object["value"] = item.current_value;
  object["default"] = item.default_value;
  object["constrained"] = item.constrained;
  object["hidden"] = item.hidden;
  object["locked"] = item.locked;
  object["optionCount"] = item.option_count;
  object["reservedText"] = item.reserved_text;
  object["reasons"] = Reasons(item.reasons);
  if (item.type == "pickone") {
    Json::Value options(Json::arrayValue);
    for (const OptionView& option : item.options) {
      Json::Value entry(Json::objectValue);
      entry["name"] = option.name;
      entry["displayName"] = option.display_name;
      entry["disabled"] = option.disabled;
      entry["lockedOut"] = option.locked_out;
      entry["values"] = Strings(option.values);
      entry["reasons"] = Reasons(option.reasons);
      options.append(entry);
    }
    object["options"] = options;
  }
  if (item.range) {
    // The assignment returns a reference to the member stored in object, so the fields below are
    // written in place. A plain Json::Value here would be a copy, and the printed range would stay
    // empty.
    Json::Value& range = object["range"] = Json::Value(Json::objectValue);
    range["min"] = item.range->min;
    range["max"] = item.range->max;
    range["step"] = item.range->step;
    range["magnification"] = item.range->magnification;
  }
  if (item.string_limit) {
    Json::Value& limit = object["string"] = Json::Value(Json::objectValue);
    limit["minLength"] = item.string_limit->min_length;
    limit["maxLength"] = item.string_limit->max_length;
    limit["chartype"] = item.string_limit->chartype;
    limit["reservedFlag"] = item.string_limit->reserved_flag;
    limit["required"] = item.string_limit->required;
  }
  if (item.table_limit) {
    Json::Value& limit = object["table"] = Json::Value(Json::objectValue);
    limit["text"] = item.table_limit->text;
    limit["min"] = item.table_limit->min;
    limit["max"] = item.table_limit->max;
    limit["flag"] = item.table_limit->flag;
  }
  return object;
}

// Describes an item apart from its state: unlike in Item, the options here carry no disabled or
// locked marks and no reasons.
Json::Value StaticInfo(const StaticInfoView& info) {
  Json::Value object(Json::objectValue);
  object["name"] = info.name;
  object["type"] = info.type;
  object["reservedText"] = info.reserved_text;
  Json::Value data_info(Json::arrayValue);
  for (const DataInfoView& entry : info.data_info) {
    Json::Value value(Json::objectValue);
    value["offset"] = entry.offset;
    value["type"] = entry.type;
    value["size"] = entry.size;
    data_info.append(value);
  }
  object["dataInfo"] = data_info;
  if (info.type == "pickone") {
    Json::Value options(Json::arrayValue);
    for (const OptionInfoView& option : info.options) {
      Json::Value value(Json::objectValue);
      value["name"] = option.name;
      value["displayName"] = option.display_name;
      value["values"] = Strings(option.values);
      options.append(value);
    }
    object["options"] = options;
  }
  return object;
}

Json::Value State(const ItemState& state) {
  Json::Value object(Json::objectValue);
  object["value"] = state.value;
  object["hidden"] = state.hidden;
  object["constrained"] = state.constrained;
  Json::Value names(Json::objectValue);
  // The option is the member name and its display name the value, so a lookup needs no search
  // through an array.
  for (const auto& [option, name] : state.display_names) names[option] = name;
  object["displayNames"] = names;
  return object;
}

Json::Value Edits(const std::vector<EditOutcome>& edits) {
  // Indexed by the number of Edit::Kind, so the order must match the enum: kSetMany is 2 and gives
  // "setMany". A new kind needs an entry at its own place.
  static const char* const kKinds[] = {"set", "reset", "setMany", "resetMany"};
  Json::Value array(Json::arrayValue);
  for (const EditOutcome& outcome : edits) {
    const Edit& edit = outcome.edit;
    Json::Value object(Json::objectValue);
    object["action"] = kKinds[static_cast<int>(edit.kind)];
    if (edit.kind == Edit::Kind::kSet) object["mode"] = edit.mode;
    if (edit.kind == Edit::Kind::kSet || edit.kind == Edit::Kind::kReset) {
      object["name"] = edit.name;
    }
    // For setMany and resetMany the value is the JSON text of the edit, written as one string and
    // not as nested JSON. Only a plain reset has no value.
    if (edit.kind != Edit::Kind::kReset) object["value"] = edit.value;
    if (outcome.accepted) object["accepted"] = *outcome.accepted;
    // An empty optional is not equal to false, so there are three outcomes: no "accepted" member,
    // accepted true, or accepted false with a reason.
    if (outcome.accepted == false) object["reason"] = outcome.reason;
    array.append(object);
  }
  return array;
}

void Write(const Json::Value& root, std::ostream& out) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
  writer->write(root, &out);
  // The stream writer does not end its output with a line break.
  out << "\n";
}

}  // namespace

// JsonCpp keeps object members sorted by name, so the order of the assignments below does not
// affect the output. Some members are always there, with null for nothing to report; others are
// left out when their part of the report was not made.
void PrintJson(const Report& report, std::ostream& out) {
  Json::Value root(Json::objectValue);
  root["model"] = report.model;
  root["requestedModel"] = report.requested_model;
  root["archive"] = report.archive;
  // An empty store path becomes null, so that "no store" does not look like a path.
  root["store"] = report.store.empty() ? Json::Value() : Json::Value(report.store);
  if (report.customisation) {
    Json::Value& customisation = root["customisation"] = Json::Value(Json::objectValue);
    customisation["path"] = report.customisation->path;
    customisation["source"] = report.customisation->given ? "given" : "stored";
  } else {
    root["customisation"] = Json::Value();
  }
  Json::Value& saved = root["savedSettings"] = Json::Value(Json::arrayValue);
  for (const SavedSetting& setting : report.saved_settings) {
    Json::Value entry(Json::objectValue);
    entry["name"] = setting.name;
    entry["value"] = setting.value;
    saved.append(entry);
  }
  root["loadedFrom"] = report.from_cache ? "cache" : "xml";
  root["edits"] = Edits(report.edits);
  // An empty "changes" array means a comparison was made and found nothing; without a comparison
  // the member is absent.
  if (report.compared) {
    Json::Value changes(Json::arrayValue);
    for (const Change& change : report.changes) {
      Json::Value object(Json::objectValue);
      object["name"] = change.name;
      object["before"] = State(change.before);
      object["after"] = State(change.after);
      changes.append(object);
    }
    root["changes"] = changes;
  }
  if (report.update_result) {
    root["updateResult"] = *report.update_result;
    root["updateMeaning"] = UpdateMeaning(*report.update_result);
  }
  if (report.snapshot) {
    // Each category gets an array, even if the snapshot has no names for it. Items follow the
    // order of the names list, and a name without an entry in items is skipped.
    for (Category category : kCategories) {
      Json::Value items(Json::arrayValue);
      const auto names = report.snapshot->names.find(category);
      if (names != report.snapshot->names.end()) {
        for (const std::string& name : names->second) {
          const auto item = report.snapshot->items.find(name);
          if (item != report.snapshot->items.end()) items.append(Item(item->second));
        }
      }
      root[CategoryName(category)] = items;
    }
    root["extensionLibraries"] = Strings(report.extension_libraries);
  }
  if (report.item) {
    root["item"] = Item(*report.item);
    // Null here tells that the item was found but has no static information, whereas without an
    // item both members are missing.
    root["staticInfo"] = report.static_info ? StaticInfo(*report.static_info) : Json::Value();
  }
  // Decided by the command and not by the contents, so an item without data still prints an empty
  // "dataItems".
  if (report.command == Command::kData) {
    root["itemName"] = report.item_name;
    root["value"] = report.item_value;
    Json::Value items(Json::arrayValue);
    for (const DataItemView& item : report.data_items) {
      Json::Value object(Json::objectValue);
      object["number"] = item.number;
      object["type"] = item.type;
      object["size"] = item.size;
      object["value"] = item.value;
      items.append(object);
    }
    root["dataItems"] = items;
  }
  Write(root, out);
}

// The top level is a bare array of names here, not an object as in PrintJson.
void PrintModelsJson(const std::vector<std::string>& models, std::ostream& out) {
  Write(Strings(models), out);
}

}  // namespace capsdb::tool
