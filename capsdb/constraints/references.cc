/*
 * Turns reference texts containing "@" into lists of values or item names read from the model's
 * current state; a text without "@" comes back unchanged. ExpandValueReference and
 * ExpandItemReference test for keywords one after another and hand "@measure" texts to the same
 * helper, which picks the metric or inch half by the user's measurement system. The split
 * functions only cut text and need no model. An empty list means that the reference could not be
 * resolved, while a list holding one empty string is a real but empty value.
 */
#include "capsdb/constraints/references.h"

#include "capsdb/base/platform.h"
#include "capsdb/base/table_text.h"
#include "capsdb/constraints/item_values.h"

namespace capsdb {

namespace {

bool Contains(const std::u16string& text, const char16_t* keyword) {
  return text.find(keyword) != std::u16string::npos;
}

// The current value of an item, or nullopt-like empty flag when the model lacks it.
bool CurrentValueOf(ItemValues* model, const std::u16string& name, std::u16string* value) {
  // A null model reads like a model without the item, so the expansions that go through here need
  // no null check of their own.
  return model != nullptr && model->CurrentValueOf(name, value);
}

// Names looked up on every evaluation of an item reference, made once.
const std::u16string kSlipSheet = u"slipsheet";
const std::u16string kFrontCover = u"frontcover";
const std::u16string kBackCover = u"backcover";
const std::u16string kChapterPages = u"chapterpages";
const std::u16string kChapterPagesSetting = u"chapterpages_setting";

// A missing item counts as off, and so does every value other than exactly "on".
bool IsOn(ItemValues* model, const std::u16string& name) {
  std::u16string value;
  return CurrentValueOf(model, name, &value) && value == u"on";
}

// An unknown measurement system gives an empty list; a known one gives exactly one entry, which is
// empty when that half of the text is missing.
std::vector<std::u16string> ExpandMeasure(const std::u16string& text) {
  switch (platform::UserMeasurement()) {
    case platform::Measurement::kMetric:
      return {SplitMeasureReference(text).metric};
    case platform::Measurement::kInch:
      return {SplitMeasureReference(text).inch};
    case platform::Measurement::kUnknown:
      break;
  }
  return {};
}

// "transparency"+S and "slipsheet"+S while slip sheets are on, else "standardpages"+S.
void AppendBodyList(ItemValues* model, const std::u16string& suffix,
                    std::vector<std::u16string>* names) {
  if (IsOn(model, kSlipSheet)) {
    names->push_back(u"transparency" + suffix);
    names->push_back(u"slipsheet" + suffix);
  } else {
    names->push_back(u"standardpages" + suffix);
  }
}

// The order of the entries is fixed: front cover, back cover, chapters, each present only while
// its item is on.
void AppendCoverAndChapterEntries(ItemValues* model, const std::u16string& suffix,
                                  std::vector<std::u16string>* names) {
  if (IsOn(model, kFrontCover)) names->push_back(kFrontCover + suffix);
  if (IsOn(model, kBackCover)) names->push_back(kBackCover + suffix);
  // Stays a value reference: "@chapterpages_inputtray" expands to the chapter rows' trays.
  if (IsOn(model, kChapterPages)) names->push_back(u"@chapterpages" + suffix);
}

}  // namespace

// "@measure:5mm,0.2in" gives metric "5mm" and inch "0.2in". Without a colon, start is the text's
// length, where substr still returns an empty string instead of throwing.
MeasureReference SplitMeasureReference(const std::u16string& text) {
  const size_t colon = text.find(u':');
  const size_t start = colon == std::u16string::npos ? text.size() : colon + 1;
  const size_t metricEnd = text.find(u',', start);
  const size_t firstComma = text.find(u',');
  MeasureReference reference;
  reference.metric = text.substr(
      start, metricEnd == std::u16string::npos ? std::u16string::npos : metricEnd - start);
  if (firstComma != std::u16string::npos) reference.inch = text.substr(firstComma + 1);
  return reference;
}

// Only the first comma after the colon splits, so "@base_pickoneelement:a,b,c" gives item "a" and
// element "b,c".
PickOneElementReference SplitPickOneElementReference(const std::u16string& text) {
  const size_t colon = text.find(u':');
  const size_t start = colon == std::u16string::npos ? text.size() : colon + 1;
  const size_t comma = text.find(u',', start);
  if (comma == std::u16string::npos) return {text.substr(start), std::u16string()};
  return {text.substr(start, comma - start), text.substr(comma + 1)};
}

std::vector<std::u16string> ExpandValueReference(ItemValues* model, const std::u16string& text) {
  if (text.find(u'@') == std::u16string::npos) return {text};
  if (Contains(text, u"@refitem")) {
    const size_t colon = text.find(u':');
    std::u16string value;
    if (colon == std::u16string::npos || !CurrentValueOf(model, text.substr(colon + 1), &value)) {
      return {};
    }
    return {value};
  }
  if (Contains(text, u"@measure")) return ExpandMeasure(text);
  if (Contains(text, u"@chapterpages_inputtray")) {
    std::u16string table;
    if (!CurrentValueOf(model, kChapterPagesSetting, &table)) return {};
    std::vector<std::u16string> trays;
    for (const TableRow& row : SplitTableRows(table)) {
      // A row with fewer than three columns still adds an empty entry, so the result has one tray
      // for each row.
      trays.push_back(row.size() > 2 ? row[2] : std::u16string());
    }
    return trays;
  }
  if (Contains(text, u"@base_pickoneelement")) {
    if (!model) return {};
    const PickOneElementReference reference = SplitPickOneElementReference(text);
    return {model->ElementValueOf(reference.item, reference.element)};
  }
  // A text with "@" but no known keyword stands for itself.
  return {text};
}

// With slip sheets and the front cover on and the rest off, "@all_inputtray" gives
// "transparency_inputtray", "slipsheet_inputtray" and "frontcover_inputtray". With a null model it
// gives just "standardpages_inputtray".
std::vector<std::u16string> ExpandItemReference(ItemValues* model, const std::u16string& text) {
  if (text.find(u'@') == std::u16string::npos) return {text};
  std::vector<std::u16string> names;
  if (Contains(text, u"@all_inputtray")) {
    AppendBodyList(model, u"_inputtray", &names);
    AppendCoverAndChapterEntries(model, u"_inputtray", &names);
  } else if (Contains(text, u"@all_mediatype")) {
    AppendBodyList(model, u"_mediatype", &names);
    AppendCoverAndChapterEntries(model, u"_mediatype", &names);
  } else if (Contains(text, u"@documentbody_inputtray")) {
    AppendBodyList(model, u"_inputtray", &names);
  } else if (Contains(text, u"@documentbody_mediatype")) {
    AppendBodyList(model, u"_mediatype", &names);
  } else if (Contains(text, u"@measure")) {
    return ExpandMeasure(text);
  } else {
    names.push_back(text);
  }
  return names;
}

// The caller cannot tell an unresolved reference from one whose first value is empty, since both
// give an empty string.
std::u16string FirstValue(ItemValues* model, const std::u16string& text) {
  if (text.find(u'@') == std::u16string::npos) return text;
  std::vector<std::u16string> values = ExpandValueReference(model, text);
  return values.empty() ? std::u16string() : std::move(values.front());
}

}  // namespace capsdb
