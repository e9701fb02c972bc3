/*
 * Checks a set of description entries and returns what is wrong with them as a sorted list of
 * diagnostics. LintDescriptions sorts the entries by name and runs ArchiveLint, which parses each
 * entry into a Document, builds an item table per model from the model entries and the inner
 * document, and then runs the checks across entries. For the contents of a model or inner document
 * it calls Linter, which walks the libxml2 tree and asks a Scope of item tables whether names and
 * values exist. Findings from both classes land in one shared vector. Loading has to finish before
 * the tables are built, and the tables before the tree walks, because references are resolved
 * against them.
 */
#include "description_lint.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "capsdb/constraints/condition.h"
#include "capsdb/constraints/references.h"
#include "capsdb/items/item_table.h"
#include "capsdb/items/pick_one_item.h"
#include "capsdb/items/range_item.h"
#include "capsdb/items/string_validation.h"
#include "capsdb/psd/description_checksum.h"
#include "capsdb/psd/indexed_source.h"
#include "capsdb/psd/psd_reader.h"
#include "capsdb/psd/xml_description_reader.h"
#include "capsdb/xml/checksum_document.h"
#include "capsdb/xml/psd_document.h"
#include "capsdb/xml/xml_check.h"
#include "text.h"

namespace capsdb::tool {

namespace {

// Entry names are compared with this ignoring ASCII case, so "innerdata.PSD" counts as the inner
// entry too.
constexpr char kInnerEntry[] = "InnerData.psd";

// ---------------------------------------------------------------------------------------------
// The libxml2 tree the checks walk: the library's XmlDocument hides line numbers, which every
// diagnostic needs, and schema validation needs the raw document anyway.

struct TreeDeleter {
  // Frees the whole tree at once, so node pointers such as Document::root and the results of
  // Children are valid only while the owning Tree lives.
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using Tree = std::unique_ptr<xmlDoc, TreeDeleter>;

// Returns null for input that libxml2 cannot parse. Messages are silenced because the caller
// reports problems itself, network access is off, and the big-lines option keeps line numbers
// usable past the 16-bit limit of a node's own line field.
Tree ParseTree(const std::string& bytes) {
  // xmlReadMemory takes an int length, so a larger size must be refused before the cast below.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  return Tree(xmlReadMemory(
      bytes.data(), static_cast<int>(bytes.size()), "", nullptr,
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES));
}

// The reader matches element names without a namespace only.
bool IsElement(const xmlNode* node, const char* name = nullptr) {
  // Child lists also hold text and comment nodes, so the type is tested before the namespace and
  // name are read.
  if (node->type != XML_ELEMENT_NODE || node->ns != nullptr) return false;
  return name == nullptr || std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Collects direct children only, in document order, which is what lets callers speak of the first
// one. Without a name it takes every element that has no namespace. The pointers are borrowed from
// the tree.
std::vector<const xmlNode*> Children(const xmlNode* parent, const char* name = nullptr) {
  std::vector<const xmlNode*> children;
  for (const xmlNode* child = parent->children; child; child = child->next) {
    if (IsElement(child, name)) children.push_back(child);
  }
  return children;
}

// Any child element at all, namespaced ones included: none of them is read.
const xmlNode* FirstChildElement(const xmlNode* parent) {
  for (const xmlNode* child = parent->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) return child;
  }
  return nullptr;
}

// Keeps an absent attribute (nullopt) apart from an empty one (""). xmlGetProp hands back an
// allocated copy, so it is copied once more into the string and released with xmlFree.
std::optional<std::string> Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// Treats an absent attribute like an empty one; callers whose message depends on the difference
// use Attribute instead.
std::string Text(const xmlNode* node, const char* name) {
  return Attribute(node, name).value_or(std::string());
}

// Gives 0 when libxml2 knows no line or the number does not fit an int. Diagnostics use 0 for "no
// particular line", and it sorts ahead of the real lines of the same entry.
int Line(const xmlNode* node) {
  const long line = xmlGetLineNo(node);
  return line > 0 && line <= INT_MAX ? static_cast<int>(line) : 0;
}

std::u16string Wide(const std::string& text) { return Utf8ToUtf16(text); }
std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text); }
std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// Pads to eight upper-case digits, so 0x1A2B becomes "00001A2B"; the ninth character of the buffer
// is the terminating zero.
std::string Hex(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

// A plain decimal integer, as a range value must be written to mean what it says.
bool IsDecimal(const std::u16string& text) {
  // Steps over one optional sign. For "" the index is 0 and for "-" it is 1, both equal to the
  // size, so a text without digits is refused. Only the form is tested here, not whether the
  // number fits an int32_t.
  size_t i = (!text.empty() && (text[0] == u'-' || text[0] == u'+')) ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
  }
  return true;
}

// Folds only A to Z, by adding 32 ('A' is 65, 'a' is 97), so the result does not depend on the C
// locale and the bytes of non-ASCII UTF-8 characters must match exactly.
bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The length test has to come first: for a text shorter than the suffix the subtraction would
  // wrap around. The comparison ignores ASCII case, so "A.PSD" ends with ".psd".
  return text.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// ---------------------------------------------------------------------------------------------
// References, classified in the order the library's expansions test their keywords
// (capsdb/constraints/references.cc): the first keyword found anywhere in the text decides.

enum class ValueKeyword { kNone, kRefItem, kMeasure, kChapterTrays, kBaseElement, kUnknown };

// The order of the tests matters, since a text may hold several keywords: "@measure:@refitem"
// counts as kRefItem because that keyword is looked for first. A text with an "@" but no keyword
// is kUnknown, not kNone, so that callers can report it.
ValueKeyword ValueKeywordOf(const std::string& text) {
  if (text.find('@') == std::string::npos) return ValueKeyword::kNone;
  if (text.find("@refitem") != std::string::npos) return ValueKeyword::kRefItem;
  if (text.find("@measure") != std::string::npos) return ValueKeyword::kMeasure;
  if (text.find("@chapterpages_inputtray") != std::string::npos) {
    return ValueKeyword::kChapterTrays;
  }
  if (text.find("@base_pickoneelement") != std::string::npos) return ValueKeyword::kBaseElement;
  return ValueKeyword::kUnknown;
}

// The suffix of an item reference ("@all_inputtray" -> "_inputtray"), and whether it also
// lists the cover and chapter items; nullopt when the text is no item reference.
struct ItemReferenceKind {
  std::string suffix;
  bool all_pages = false;
};
// Gives the suffix that CheckCondition appends to page names. "@all_mediatype" gives "_mediatype"
// with all_pages set, "@documentbody_mediatype" the same suffix without it.
std::optional<ItemReferenceKind> ItemReferenceOf(const std::string& text) {
  if (text.find("@all_inputtray") != std::string::npos)
    return ItemReferenceKind{"_inputtray", true};
  if (text.find("@all_mediatype") != std::string::npos)
    return ItemReferenceKind{"_mediatype", true};
  if (text.find("@documentbody_inputtray") != std::string::npos) {
    return ItemReferenceKind{"_inputtray", false};
  }
  if (text.find("@documentbody_mediatype") != std::string::npos) {
    return ItemReferenceKind{"_mediatype", false};
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Schema validation with every error kept (the XML check keeps only the first).

struct SchemaProblem {
  int line = 0;
  // The libxml2 error code, which CheckOfSchemaProblem turns into a check name.
  int code = 0;
  std::string message;
};

// A template so that the same function converts to libxml2's handler type whether that type passes
// the error as a pointer to const or to non-const. The context is the problem vector that Validate
// registers.
template <typename ErrorPointer>
void KeepSchemaError(void* context, ErrorPointer error) {
  // Warnings are dropped here; errors and fatal errors are kept.
  if (error == nullptr || error->level < XML_ERR_ERROR) return;
  // libxml2 messages usually end in a newline, which would break a diagnostic over two lines, so
  // trailing newlines and spaces are trimmed below.
  std::string message = error->message ? error->message : "";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  static_cast<std::vector<SchemaProblem>*>(context)->push_back(
      SchemaProblem{error->line, error->code, std::move(message)});
}
template <typename ErrorPointer>
void IgnoreSchemaError(void*, ErrorPointer) {}

// Holds the compiled schema, so it is parsed once and reused for each document validated. It owns
// a raw libxml2 pointer that the destructor frees, hence no copying: two copies would free it
// twice.
class Schema {
 public:
  Schema() {
    xmlSchemaParserCtxtPtr parser =
        xmlSchemaNewMemParserCtxt(kPsdSchema, static_cast<int>(std::strlen(kPsdSchema)));
    if (parser) {
      // Keeps schema parse errors from being printed; a failure shows up as the null schema_
      // tested below.
      xmlSchemaSetParserStructuredErrors(parser, IgnoreSchemaError, nullptr);
      schema_ = xmlSchemaParse(parser);
      xmlSchemaFreeParserCtxt(parser);
    }
    // Catches both a parser context that could not be created and a schema that did not parse.
    // Past this point schema_ is never null, which Validate relies on.
    if (!schema_) throw std::runtime_error("the built-in description schema does not parse");
  }
  ~Schema() { xmlSchemaFree(schema_); }
  Schema(const Schema&) = delete;
  Schema& operator=(const Schema&) = delete;

  std::vector<SchemaProblem> Validate(xmlDoc* document) const {
    std::vector<SchemaProblem> problems;
    xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(schema_);
    if (!context) throw std::runtime_error("out of memory");
    // The handler has to be registered before validation starts. It appends to the local vector,
    // which outlives the context, and the return value of the validation is not needed because an
    // empty vector means that no error was reported.
    xmlSchemaSetValidStructuredErrors(context, KeepSchemaError, &problems);
    xmlSchemaValidateDoc(context, document);
    xmlSchemaFreeValidCtxt(context);
    return problems;
  }

 private:
  xmlSchemaPtr schema_ = nullptr;
};

// Chooses the check name shown with a schema error. Attribute errors are recognized by their code:
// 3.2.1 and 3.2.2 for attributes that are not allowed, 4 for a required one that is missing.
const char* CheckOfSchemaProblem(const SchemaProblem& problem) {
  switch (problem.code) {
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2:
      return "unknown-attribute";
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_4:
      return "missing-attribute";
    default:
      break;
  }
  // Recognized by libxml2's wording, not by a code, so if that wording changed such errors would
  // fall back to the general "schema".
  if (problem.message.find("This element is not expected") != std::string::npos) {
    return "unknown-element";
  }
  return "schema";
}

// ---------------------------------------------------------------------------------------------
// The entries and what the library makes of them.

enum class Kind { kOther, kModel, kInner, kChecksum };

// One loaded entry. The kinds kModel and kInner are set only when psd is non-null, and root is set
// before any kind, so code that has tested the kind may use both without a null test. An entry
// that could not be used stays kOther.
struct Document {
  const LintEntry* entry = nullptr;
  Tree tree;                         // null when not well-formed
  std::unique_ptr<PsdDocument> psd;  // when the library takes the entry as a description
  Kind kind = Kind::kOther;
  // Points into tree and is null when the entry did not parse.
  const xmlNode* root = nullptr;
};

// The item tables the library builds for one model from one entry, as lookups for references.
struct ModelTable {
  // Points at an element of ArchiveLint's documents_. Together with id it identifies the table,
  // since two entries may describe the same model id.
  const Document* document = nullptr;
  std::u16string id;
  std::unique_ptr<ItemTable> table;
  std::set<std::string> declared;  // item names the entry's model elements declare
};

// The tables a document's conditions and references are checked against: its own model's for a
// model entry, every model's for the shared inner document. Without any table nothing that
// needs the model is checked.
class Scope {
 public:
  // The tables are borrowed from the ModelTable list and must outlive the scope.
  explicit Scope(std::vector<ItemTable*> tables) : tables_(std::move(tables)) {}

  bool Checkable() const { return !tables_.empty(); }
  bool Has(const std::string& name) const {
    // Without tables every name counts as present, so callers stay silent instead of reporting all
    // items as missing.
    if (!Checkable()) return true;
    for (ItemTable* table : tables_) {
      if (table->find(Wide(name))) return true;
    }
    return false;
  }
  // Whether some table's item of that name can take the value; items of kinds without a fixed
  // set of values take every value.
  bool Takes(const std::string& name, const std::string& value) const {
    // One table that accepts the value is enough. A pick-one item has to know the value; a range
    // item needs a plain decimal inside its limits, so with limits 1 to 999 "999" is taken while
    // "1000" and "12pt" are not.
    const std::u16string wide_name = Wide(name);
    const std::u16string wide_value = Wide(value);
    bool checked = false;
    for (ItemTable* table : tables_) {
      CapsItem* item = table->find(wide_name);
      if (!item) continue;
      if (item->TypeName() == u"pickone") {
        if (item->IsKnownValue(wide_value)) return true;
      } else if (auto* range = dynamic_cast<RangeItem*>(item)) {
        const int32_t number = ParseDecimal(wide_value);
        // The parsed number is used only when the text really is a decimal; otherwise it could
        // stand for something that was never written.
        if (IsDecimal(wide_value) && number >= range->limits().min &&
            number <= range->limits().max) {
          return true;
        }
      } else {
        return true;
      }
      checked = true;
    }
    // Here no table accepted the value. If none of them even had the item, checked is still false
    // and the answer is true: a missing item is a matter for Has, not for this test.
    return !checked;
  }
  // Returns null both when the name is missing and when it belongs to an item of another kind.
  // Unlike Has, it also finds nothing when there are no tables, so callers must test Checkable
  // first.
  PickOneItem* FindPickOne(const std::string& name) const {
    for (ItemTable* table : tables_) {
      if (auto* item = dynamic_cast<PickOneItem*>(table->find(Wide(name)))) return item;
    }
    return nullptr;
  }

 private:
  std::vector<ItemTable*> tables_;
};

// ---------------------------------------------------------------------------------------------

class Linter {
 public:
  // The vector is borrowed and shared with ArchiveLint. Nothing else is kept between calls, so
  // documents can be checked in any order.
  explicit Linter(std::vector<Diagnostic>* out) : out_(out) {}

  void Report(const LintEntry& entry, int line, Severity severity, const char* check,
              std::string message) {
    out_->push_back(Diagnostic{entry.shown, line, severity, check, std::move(message)});
  }
  void Report(const Document& document, const xmlNode* node, Severity severity, const char* check,
              std::string message) {
    Report(*document.entry, node ? Line(node) : 0, severity, check, std::move(message));
  }

  // Element-level checks of one model or inner document.
  void CheckModelDocument(const Document& document, const std::vector<ModelTable>& tables);
  void CheckInnerDocument(const Document& document, const std::vector<ModelTable>& tables);

 private:
  // What the checks below CheckItem need to know about the item at hand. The document and scope
  // are borrowed for the length of that call, and type stays empty for an item of the category
  // "attribute".
  struct ItemContext {
    const Document* document;
    const Scope* scope;
    std::string name;  // the item's
    std::string type;  // "pickone", "range", "string", or "" for others
    // Filled by CheckOptions for pick-one items, and complete only when that method has returned.
    std::set<std::string> options;
  };

  void CheckItem(const Document& document, const xmlNode* item, const Scope& scope, bool inner);
  // Collects the option names into the context.
  void CheckOptions(const xmlNode* item, ItemContext* context);
  void CheckRange(const xmlNode* item, const ItemContext& context);
  const xmlNode* CheckStringLimits(const xmlNode* item, const ItemContext& context);
  void CheckDefault(const xmlNode* item, const ItemContext& context, const xmlNode* firstLimit,
                    const xmlNode* range);
  void CheckConstraints(const xmlNode* parent, const ItemContext& context, bool itemLevel);
  void CheckCondition(const xmlNode* condition, const ItemContext& context);
  // literal_ok: an "@" text without a keyword stands for itself, which a fixed value may mean.
  void CheckValueReference(const xmlNode* node, const ItemContext& context, const std::string& what,
                           const std::string& text, bool literal_ok);

  std::vector<Diagnostic>* out_;
};

// In a model entry these three names may lack a usable type, or have children under the category
// "attribute", without a report. Inner items get no such exception.
bool IsSupportItem(const std::string& name) {
  return name == "supportduplex" || name == "supportcollate" || name == "supportstaple";
}

// Works in two passes. The first records the distinct model ids and reports repeated ones; the
// second takes each id once and walks all model elements that carry it, because they are read as
// one model.
void Linter::CheckModelDocument(const Document& document, const std::vector<ModelTable>& tables) {
  std::map<std::string, int> model_lines;
  for (const xmlNode* model : Children(document.root, "model")) {
    const std::string id = Text(model, "id");
    const auto [first, inserted] = model_lines.emplace(id, Line(model));
    if (!inserted) {
      Report(document, model, Severity::kWarning, "duplicate-model",
             "model " + Quote(id) + " appears twice in this entry (first at line " +
                 std::to_string(first->second) + "): the items of both are read as one model");
    }
  }
  for (const auto& [id, line] : model_lines) {
    const ModelTable* own = nullptr;
    for (const ModelTable& table : tables) {
      // The id alone is not enough: another entry may describe the same model, and its table would
      // hold other items.
      if (table.document == &document && table.id == Wide(id)) own = &table;
    }
    const Scope scope(own ? std::vector<ItemTable*>{own->table.get()} : std::vector<ItemTable*>{});
    // Declared outside the loop over the model elements, so an item repeated in a second element
    // with the same id is found as well as one repeated within a single element.
    std::map<std::string, int> item_lines;
    for (const xmlNode* model : Children(document.root, "model")) {
      if (Text(model, "id") != id) continue;
      for (const xmlNode* item : Children(model, "item")) {
        const std::string name = Text(item, "name");
        const auto [first, inserted] = item_lines.emplace(name, Line(item));
        if (!inserted) {
          Report(document, item, Severity::kError, "duplicate-item",
                 "item " + Quote(name) + " is defined twice in model " + Quote(id) +
                     " (first at line " + std::to_string(first->second) +
                     "): the second is never found by name, and both share each other's "
                     "options, constraints and limits");
        }
        CheckItem(document, item, scope, false);
      }
    }
  }
}

// The inner document is shared, so its items are checked against the tables of all models
// together: a reference passes as soon as one model can satisfy it.
void Linter::CheckInnerDocument(const Document& document, const std::vector<ModelTable>& tables) {
  std::vector<ItemTable*> all;
  for (const ModelTable& table : tables) all.push_back(table.table.get());
  const Scope scope(all);
  std::map<std::string, int> item_lines;
  for (const xmlNode* item : Children(document.root, "item")) {
    const std::string name = Text(item, "name");
    const bool supplement = Text(item, "inneritem") == "yes";
    // Supplements carry the name of an item defined elsewhere, so they take no part in the tests
    // for duplicate and shadowed items. Several supplements for one name are no duplicate either.
    if (!supplement) {
      const auto [first, inserted] = item_lines.emplace(name, Line(item));
      if (!inserted) {
        Report(document, item, Severity::kError, "duplicate-item",
               "item " + Quote(name) +
                   " is defined twice in the inner description (first at line " +
                   std::to_string(first->second) + "): the second is never found by name");
      }
      for (const ModelTable& table : tables) {
        // Looks at the names the entry itself declares, not at the table: the table is built from
        // the entry and the inner document together, so an inner item found there would say
        // nothing about shadowing.
        if (table.declared.count(name) == 0) continue;
        Report(document, item, Severity::kWarning, "shadowed-item",
               "model " + Quote(Narrow(table.id)) + " in " + table.document->entry->shown +
                   " defines item " + Quote(name) +
                   " itself: this inner item is never found there");
      }
    }
    CheckItem(document, item, scope, true);
  }
}

// Sorts out the item's category and type first, then checks the children of that type, and leaves
// the constraints and the default for last. The early returns are for items whose further contents
// are not read, so that one cause does not draw a chain of follow-up reports.
void Linter::CheckItem(const Document& document, const xmlNode* item, const Scope& scope,
                       bool inner) {
  ItemContext context{&document, &scope, Text(item, "name"), "", {}};
  const std::string category = Text(item, "category");
  const std::string type = Text(item, "type");
  // A supplement is checked only for having a target; its type, options and default are not looked
  // at.
  if (inner && Text(item, "inneritem") == "yes") {
    if (scope.Checkable() && !scope.Has(context.name)) {
      Report(document, item, Severity::kWarning, "missing-item",
             "supplement for item " + Quote(context.name) +
                 ", which no model of the archive has: it changes nothing");
    }
    return;
  }
  if (category == "attribute") {
    // The support pass reads the options and constraints of these whatever their category.
    const xmlNode* child = FirstChildElement(item);
    if (child && !(IsSupportItem(context.name) && !inner)) {
      Report(document, child, Severity::kWarning, "ignored-element",
             "item " + Quote(context.name) +
                 " has the category \"attribute\": its child elements are not read");
    }
    // With an empty context.type only the reference keywords in the default are checked, since the
    // value tests apply to the three named types.
    CheckDefault(item, context, nullptr, nullptr);
    return;
  }
  if (type == "pickone") {
    context.type = "pickone";
  } else if (type == "range") {
    context.type = "range";
  } else if (type == "string" || type == "stringlimit") {
    // Both spellings lead to the same checks and to <string> children, while messages that quote
    // the type show what was written.
    context.type = "string";
  } else if (IsSupportItem(context.name) && !inner) {
    return;  // read only by the support pass, which takes its options and constraints
  } else {
    Report(document, item, Severity::kError, "item-type",
           (Attribute(item, "type") ? "item type " + Quote(type) + " does not exist"
                                    : std::string("item ") + Quote(context.name) + " has no type") +
               " (pickone, range, string or stringlimit, or the category \"attribute\"): the "
               "item is ignored");
    return;
  }
  // Children that this type does not read.
  const char* own_child = context.type == "pickone" ? "pickone"
                          : context.type == "range" ? "range"
                                                    : "string";
  for (const char* child_name : {"pickone", "range", "string"}) {
    if (std::strcmp(child_name, own_child) == 0) continue;
    for (const xmlNode* child : Children(item, child_name)) {
      Report(document, child, Severity::kWarning, "ignored-element",
             std::string("a <") + child_name + "> element is not read for an item of type " +
                 Quote(type));
    }
  }
  const xmlNode* first_limit = nullptr;
  const xmlNode* range = nullptr;
  if (context.type == "pickone") {
    // Must run before the calls at the end of this method: CheckConstraints and CheckDefault look
    // up values in the option set that it fills.
    CheckOptions(item, &context);
    if (context.options.empty()) {
      Report(document, item, Severity::kError, "no-options",
             "pick-one item " + Quote(context.name) + " has no options: the item is dropped");
      // Going on would also report the default as naming no option, which only repeats the same
      // cause.
      return;
    }
  } else if (context.type == "range") {
    const std::vector<const xmlNode*> ranges = Children(item, "range");
    if (ranges.empty()) {
      Report(
          document, item, Severity::kError, "range-missing",
          "range item " + Quote(context.name) + " has no <range> element: the item is not created");
      return;
    }
    // Starts at the second element; the first is the one checked, here and again by CheckDefault.
    for (size_t i = 1; i < ranges.size(); ++i) {
      Report(document, ranges[i], Severity::kWarning, "ignored-element",
             "only the first <range> of an item is read");
    }
    range = ranges.front();
    CheckRange(range, context);
  } else {
    first_limit = CheckStringLimits(item, context);
  }
  // The flag marks constraints that sit directly on the item; those of options and string limits
  // are passed with false.
  CheckConstraints(item, context, true);
  CheckDefault(item, context, first_limit, range);
}

void Linter::CheckOptions(const xmlNode* item, ItemContext* context) {
  std::map<std::string, int> lines;
  for (const xmlNode* option : Children(item, "pickone")) {
    const std::string name = Text(option, "name");
    const auto [first, inserted] = lines.emplace(name, Line(option));
    if (!inserted) {
      Report(*context->document, option, Severity::kError, "duplicate-option",
             "option " + Quote(name) + " appears twice in item " + Quote(context->name) +
                 " (first at line " + std::to_string(first->second) +
                 "): both share their constraints and data values");
    }
    context->options.insert(name);
    // Passing false also matters because the option set is still growing here: a fixvalue naming a
    // later option would otherwise be reported as missing.
    CheckConstraints(option, *context, false);
  }
}

// The three tests are independent, so one range may draw up to three reports. Equal limits are
// accepted: min 5 and max 5 leave one value, while min 10 and max 5 leave none.
void Linter::CheckRange(const xmlNode* range, const ItemContext& context) {
  const int32_t min = ParseDecimal(Wide(Text(range, "min")));
  const int32_t max = ParseDecimal(Wide(Text(range, "max")));
  const int32_t step = ParseDecimal(Wide(Text(range, "step")));
  const int32_t magnification = ParseDecimal(Wide(Text(range, "magnification")));
  if (min > max) {
    Report(*context.document, range, Severity::kError, "range-contradiction",
           "min " + std::to_string(min) + " is greater than max " + std::to_string(max) +
               ": no value of " + Quote(context.name) + " is accepted");
  }
  if (step <= 0) {
    Report(*context.document, range, Severity::kWarning, "range-contradiction",
           "step " + std::to_string(step) + " is not positive: a driver cannot step through " +
               Quote(context.name));
  }
  if (magnification <= 0) {
    Report(*context.document, range, Severity::kWarning, "range-contradiction",
           "magnification " + std::to_string(magnification) +
               " is not positive: a driver cannot scale the values of " + Quote(context.name));
  }
}

// Checks every <string> element of the item but returns only the first, the one CheckDefault
// measures the default against, or null when there is none.
const xmlNode* Linter::CheckStringLimits(const xmlNode* item, const ItemContext& context) {
  const std::vector<const xmlNode*> limits = Children(item, "string");
  if (limits.empty()) {
    Report(*context.document, item, Severity::kWarning, "string-limit",
           "string item " + Quote(context.name) + " has no <string> element, so no limit");
    return nullptr;
  }
  for (const xmlNode* limit : limits) {
    CheckConstraints(limit, context, false);
    const int32_t min = ParseDecimal(Wide(Text(limit, "min")));
    const int32_t max = ParseDecimal(Wide(Text(limit, "max")));
    const std::string chartype = Text(limit, "chartype");
    const auto error = [&](const std::string& message) {
      Report(*context.document, limit, Severity::kError, "string-limit", message);
    };
    // The tests are chained, so each limit gets at most one length error, the most basic one: min
    // -1 with max -5 is reported as negative, not also as contradictory.
    if (min < 0 || max < 0) {
      error("a length limit is negative (min " + std::to_string(min) + ", max " +
            std::to_string(max) + ")");
    } else if (min > max) {
      error("min " + std::to_string(min) + " is greater than max " + std::to_string(max) +
            ": no value fits");
    } else if (Text(limit, "required") == "yes" && max == 0) {
      // Reached only when neither length is negative and min is not above max, so min is 0 here as
      // well: only the empty text would fit, and that is no answer to a required value.
      error("a required value with max 0 cannot be given: no value fits");
    }
    // An empty text has no character that could be refused, so a failure here comes from the
    // chartype itself. The rest of the loop body then has nothing it could take apart and is
    // skipped for this limit.
    if (!CharacterCheck(u"", Wide(chartype))) {
      error((Attribute(limit, "chartype") ? "chartype " + Quote(chartype)
                                          : std::string("no chartype")) +
            ": a chartype is a class name, optionally followed by \";\" and extra characters "
            "such as 0x2D,0x5F; without one every value is refused");
      continue;
    }
    const size_t semicolon = chartype.find(';');
    // Without a semicolon the position is npos and substr takes the whole text. "numeric;0x2D"
    // gives the class "numeric" and leaves "0x2D" for the loop below.
    const std::string class_name = chartype.substr(0, semicolon);
    if (!IsKnownCharacterClass(Wide(class_name))) {
      Report(*context.document, limit, Severity::kWarning, "string-limit",
             "character class " + Quote(class_name) +
                 " is unknown (alphabet, numeric, alphanumeric, printableascii, validpjl, "
                 "nocheck): every character passes");
    }
    if (semicolon == std::string::npos) continue;
    const std::string extras = chartype.substr(semicolon + 1);
    size_t start = 0;
    // For "0x2D,0x5F" the pieces end at 4 and 9, start moves to 5 and then 10, and the loop stops
    // because 10 is past the size 9. The test is <= so that an empty last piece is seen too:
    // "0x2D," ends with start at 5, equal to the size, and the empty piece is reported.
    while (start <= extras.size()) {
      size_t end = extras.find(',', start);
      if (end == std::string::npos) end = extras.size();
      const std::string extra = extras.substr(start, end - start);
      start = end + 1;
      // Requires something after the prefix, so a bare "0x" counts as not written 0xNN.
      const bool hex = extra.size() > 2 && extra[0] == '0' && (extra[1] == 'x' || extra[1] == 'X');
      if (!hex) {
        Report(*context.document, limit, Severity::kWarning, "string-limit",
               "extra character " + Quote(extra) + " is not written 0xNN: it is ignored");
      } else if ((ParseHex(Wide(extra)) & 0xFF) >= 0x80) {
        // Only the low byte counts: 0x12D is masked to 0x2D and passes, while 0xE9 is reported.
        Report(*context.document, limit, Severity::kWarning, "string-limit",
               "extra character " + Quote(extra) + " is not below 0x80: it never matches");
      }
    }
  }
  return limits.front();
}

// Turns the default into the values it can stand for and tests each against the item's type.
// first_limit and range are null where the type has no such element, and the matching test is then
// skipped.
void Linter::CheckDefault(const xmlNode* item, const ItemContext& context,
                          const xmlNode* first_limit, const xmlNode* range) {
  // Kept apart from the text so that the messages can tell a missing default from one that is
  // present but wrong.
  const std::optional<std::string> given = Attribute(item, "default");
  const std::string text = given.value_or(std::string());
  // (locale, value) pairs: a default may differ by the user's measurement system.
  std::vector<std::pair<std::string, std::string>> values;
  switch (ValueKeywordOf(text)) {
    case ValueKeyword::kNone:
      values.emplace_back("", text);
      break;
    case ValueKeyword::kMeasure: {
      // "@measure:A4,Letter" becomes the pairs ("metric", "A4") and ("inch", "Letter"), and each
      // must be valid by itself, since a user may get either.
      const MeasureReference measure = SplitMeasureReference(Wide(text));
      values.emplace_back("metric", Narrow(measure.metric));
      values.emplace_back("inch", Narrow(measure.inch));
      break;
    }
    case ValueKeyword::kUnknown:
      // Taken literally, which may be meant (an "@" in a plain text).
      Report(*context.document, item, Severity::kWarning, "unknown-reference",
             "default " + Quote(text) +
                 " holds no known reference keyword (@measure, @refitem, "
                 "@chapterpages_inputtray, @base_pickoneelement): it is taken literally");
      values.emplace_back("", text);
      break;
    // Covers @refitem, @chapterpages_inputtray and @base_pickoneelement. There is no value left to
    // test, hence the return.
    default:
      Report(*context.document, item, Severity::kError, "default-expands-to-nothing",
             "default " + Quote(text) +
                 " expands to nothing: defaults are expanded before the model exists, where only "
                 "@measure gives a value");
      return;
  }
  for (const auto& [locale, value] : values) {
    const std::string where = locale.empty() ? "" : " where the locale measures in " + locale;
    // Only a half of @measure can carry a locale, so a plain empty default goes on to the tests of
    // its type. The continue keeps an empty half from being reported a second time there.
    if (!locale.empty() && value.empty()) {
      Report(
          *context.document, item, Severity::kError, "default-expands-to-nothing",
          "default " + Quote(text) + " gives no value" + where + " (write @measure:METRIC,INCH)");
      continue;
    }
    // A missing default arrives here as an empty value and fails unless an option has an empty
    // name; given then selects the wording.
    if (context.type == "pickone" && context.options.count(value) == 0) {
      Report(
          *context.document, item, Severity::kError, "default-names-no-option",
          (given ? "default " + Quote(value) + where + " names no option of " + Quote(context.name)
                 : "pick-one item " + Quote(context.name) + " has no default") +
              ": the item is dropped");
    } else if (context.type == "range" && range) {
      const int32_t min = ParseDecimal(Wide(Text(range, "min")));
      const int32_t max = ParseDecimal(Wide(Text(range, "max")));
      const std::u16string wide = Wide(value);
      // The form is tested first, so an empty or missing default of a range item is reported too.
      // With min 1 and max 999, "1000" fails on the upper limit.
      if (!IsDecimal(wide) || ParseDecimal(wide) < min || ParseDecimal(wide) > max) {
        Report(*context.document, item, Severity::kError, "range-contradiction",
               "default " + Quote(value) + where + " is not a number from " + std::to_string(min) +
                   " to " + std::to_string(max));
      }
    } else if (context.type == "string" && first_limit && !value.empty()) {
      // An empty default is let through before this point, so a first limit with a minimum length
      // draws no report for an item that simply starts out empty.
      StringLimitInfo limit;
      limit.minLength = ParseDecimal(Wide(Text(first_limit, "min")));
      limit.maxLength = ParseDecimal(Wide(Text(first_limit, "max")));
      limit.chartype = Wide(Text(first_limit, "chartype"));
      if (!ValueCheck(Wide(value), limit, false)) {
        Report(*context.document, item, Severity::kWarning, "string-limit",
               "default " + Quote(value) + where + " does not satisfy the first <string> limit");
      }
    }
  }
}

// Checks the constraints directly below the given element, which may be an item, an option or a
// <string> limit. A plain fixvalue is compared with the option names only for a pick-one item's
// own constraints; one with an "@" is checked as a reference wherever it stands.
void Linter::CheckConstraints(const xmlNode* parent, const ItemContext& context, bool itemLevel) {
  for (const xmlNode* constraint : Children(parent, "constraint")) {
    if (const std::optional<std::string> fix = Attribute(constraint, "fixvalue")) {
      if (fix->find('@') != std::string::npos) {
        CheckValueReference(constraint, context, "fixvalue", *fix, true);
      } else if (itemLevel && context.type == "pickone" && !fix->empty() &&
                 context.options.count(*fix) == 0) {
        Report(*context.document, constraint, Severity::kWarning, "missing-value",
               "fixvalue " + Quote(*fix) + " names no option of " + Quote(context.name));
      }
    }
    for (const xmlNode* condition : Children(constraint, "condition")) {
      CheckCondition(condition, context);
    }
  }
}

// Goes from the form of the expression to its meaning: does it compile, is the operator known,
// does "is" test "nothing", and only then do the reference and value fit the model. Errors of form
// return at once, because nothing can be said about a reference in a condition that never holds.
void Linter::CheckCondition(const xmlNode* node, const ItemContext& context) {
  const std::string expression = Text(node, "expression");
  const std::unique_ptr<Condition> condition = Condition::Compile(Wide(expression), nullptr);
  const Document& document = *context.document;
  if (!condition) {
    Report(document, node, Severity::kError, "expression",
           "expression " + Quote(expression) +
               " does not compile: it needs \"reference operator value\" separated by single "
               "spaces; the condition is dropped");
    return;
  }
  const std::string reference = Narrow(condition->reference());
  const std::string op = Narrow(condition->op());
  const std::string value = Narrow(condition->value());
  if (op != "==" && op != "!=" && op != "is") {
    Report(document, node, Severity::kError, "expression",
           "operator " + Quote(op) + " in " + Quote(expression) +
               " is none of ==, != and is: the condition never holds");
    return;
  }
  if (op == "is" && value != "nothing") {
    Report(document, node, Severity::kError, "expression",
           "\"is\" only tests \"nothing\": " + Quote(expression) + " never holds");
    return;
  }
  // Finds the second separator and then looks for a third. In "a == b c" the spaces lie at 1, 4
  // and 6, so "c" is reported; in "a == b" the last search finds nothing. The warning does not end
  // the check, as the rest of the condition still counts.
  const size_t second = expression.find(' ', expression.find(' ') + 1);
  if (expression.find(' ', second + 1) != std::string::npos) {
    Report(document, node, Severity::kWarning, "expression",
           "text after the value in " + Quote(expression) + " is ignored");
  }
  const Scope& scope = *context.scope;
  if (reference.find('@') == std::string::npos) {
    if (!scope.Has(reference)) {
      // A missing item is exactly what "is nothing" tests for, so only the comparing operators are
      // reported.
      if (op != "is") {
        Report(document, node, Severity::kWarning, "missing-item",
               "condition " + Quote(expression) + " names item " + Quote(reference) +
                   ", which the model lacks: it never holds (\"is nothing\" tests absence)");
      }
    } else if (op != "is" && !scope.Takes(reference, value)) {
      // Applies to != as well as ==: comparing with a value the item cannot take points to a
      // misspelling either way.
      Report(document, node, Severity::kWarning, "missing-value",
             "condition " + Quote(expression) + ": item " + Quote(reference) +
                 " never takes the value " + Quote(value));
    }
    return;
  }
  if (const std::optional<ItemReferenceKind> kind = ItemReferenceOf(reference)) {
    if (!scope.Checkable()) return;
    // Lists the items the reference could stand for; one that exists is enough. "@all_inputtray"
    // gives "standardpages_inputtray", then the transparency and slipsheet names if the scope has
    // "slipsheet", then "frontcover_inputtray" and "backcover_inputtray" if it has those covers.
    // "@documentbody_inputtray" leaves out the covers.
    std::vector<std::string> names = {"standardpages" + kind->suffix};
    if (scope.Has("slipsheet")) {
      names.push_back("transparency" + kind->suffix);
      names.push_back("slipsheet" + kind->suffix);
    }
    if (kind->all_pages) {
      for (const char* page : {"frontcover", "backcover"}) {
        if (scope.Has(page)) names.push_back(page + kind->suffix);
      }
    }
    for (const std::string& name : names) {
      if (scope.Has(name)) return;
    }
    Report(document, node, Severity::kError, "reference-expands-to-nothing",
           "reference " + Quote(reference) + " names no item of the model (" + names.front() +
               " and its kin are missing): " + Quote(expression) + " never holds");
    return;
  }
  if (reference.find("@measure") != std::string::npos) return;  // item names by locale
  // Reached only by texts with an "@" that are neither item references nor @measure, and false
  // because an unknown keyword in a condition is an error rather than a possible literal.
  CheckValueReference(node, context, "condition reference", reference, false);
}

// Checks a reference in a fixvalue or a condition; what names which of the two in the message.
// Tests that need the model are skipped when the scope has no tables, while faults of form are
// reported regardless.
void Linter::CheckValueReference(const xmlNode* node, const ItemContext& context,
                                 const std::string& what, const std::string& text,
                                 bool literal_ok) {
  const Scope& scope = *context.scope;
  const auto nothing = [&](const std::string& why) {
    Report(*context.document, node, Severity::kError, "reference-expands-to-nothing",
           what + " " + Quote(text) + " expands to nothing: " + why);
  };
  switch (ValueKeywordOf(text)) {
    case ValueKeyword::kNone:
      return;
    case ValueKeyword::kRefItem: {
      const size_t colon = text.find(':');
      if (colon == std::string::npos) return nothing("write @refitem:ITEM");
      // Everything after the first colon is the item name, so "@refitem:papersize" asks the scope
      // for "papersize".
      const std::string item = text.substr(colon + 1);
      if (scope.Checkable() && !scope.Has(item)) nothing("the model has no item " + Quote(item));
      return;
    }
    case ValueKeyword::kMeasure: {
      const MeasureReference measure = SplitMeasureReference(Wide(text));
      // Both halves are needed, as the locale decides which one is used. When both are empty one
      // report is made, and it names metric.
      if (measure.metric.empty() || measure.inch.empty()) {
        nothing(std::string("it gives no value where the locale measures in ") +
                (measure.metric.empty() ? "metric" : "inch") + " (write @measure:METRIC,INCH)");
      }
      return;
    }
    case ValueKeyword::kChapterTrays:
      if (scope.Checkable() && !scope.Has("chapterpages_setting")) {
        nothing("the model has no chapter pages (item \"chapterpages\")");
      }
      return;
    case ValueKeyword::kBaseElement: {
      const PickOneElementReference reference = SplitPickOneElementReference(Wide(text));
      const std::string item = Narrow(reference.item);
      // Has to come before FindPickOne, which returns null without tables and would make each such
      // reference look wrong.
      if (!scope.Checkable()) return;
      PickOneItem* pick_one = scope.FindPickOne(item);
      if (!pick_one) return nothing("the model has no pick-one item " + Quote(item));
      if (!pick_one->FindOption(reference.element)) {
        nothing("item " + Quote(item) + " has no option " + Quote(Narrow(reference.element)));
      }
      return;
    }
    case ValueKeyword::kUnknown:
      // A fixed value is then taken literally, which may be meant; a condition compares the
      // text itself, which never reflects the model.
      if (literal_ok) {
        Report(
            *context.document, node, Severity::kWarning, "unknown-reference",
            what + " " + Quote(text) + " holds no known reference keyword: it is taken literally");
      } else {
        Report(*context.document, node, Severity::kError, "unknown-reference",
               what + " " + Quote(text) +
                   " holds no known reference keyword: the condition compares this text itself");
      }
      return;
  }
}

// ---------------------------------------------------------------------------------------------
// Entry-level checks.

class ArchiveLint {
 public:
  // Expects the entries already sorted by name, as LintDescriptions does: CheckModelIds takes the
  // first entry with an id as the one that is read.
  ArchiveLint(std::vector<LintEntry> entries, bool inner_required, std::vector<Diagnostic>* out)
      : entries_(std::move(entries)), inner_required_(inner_required), out_(out), linter_(out) {}

  void Run() {
    // Sized once, before any pointer is taken. The inner pointer, ModelTable::document and the
    // maps of the later checks point at the elements, and growing the vector would leave them
    // dangling.
    documents_.resize(entries_.size());
    const Document* inner = nullptr;
    for (size_t i = 0; i < entries_.size(); ++i) {
      Load(entries_[i], &documents_[i]);
      // The name alone does not make an entry the inner document: it must also have loaded as one,
      // so inner->psd can be used without a null test.
      if (documents_[i].kind == Kind::kInner &&
          EqualsIgnoringAsciiCase(entries_[i].name, kInnerEntry)) {
        inner = &documents_[i];
      }
    }
    CheckInnerPresence(inner);
    // Needs every entry loaded, because the inner document may sort after some of the models it
    // adds items to.
    BuildTables(inner);
    CheckModelIds();
    for (const Document& document : documents_) {
      // Entries given only as context are loaded and get tables, so that others can be checked
      // against them, but their own contents are not reported on.
      if (document.entry->context_only) continue;
      if (document.kind == Kind::kModel) linter_.CheckModelDocument(document, tables_);
      if (document.kind == Kind::kInner && &document == inner) {
        linter_.CheckInnerDocument(document, tables_);
      }
    }
    CheckChecksums();
  }

 private:
  void Report(const LintEntry& entry, int line, Severity severity, const char* check,
              std::string message) {
    linter_.Report(entry, line, severity, check, std::move(message));
  }

  // Fills one Document and reports what keeps the library from using the entry. When it returns
  // early the kind stays kOther, and the later checks of models and inner items pass over the
  // entry.
  void Load(const LintEntry& entry, Document* document) {
    document->entry = &entry;
    const bool description_name = EndsWith(entry.name, ".psd");
    const bool checksum_name = EndsWith(entry.name, ".chk");
    const bool inner_name = EqualsIgnoringAsciiCase(entry.name, kInnerEntry);
    const bool report = !entry.context_only;
    if (const std::optional<XmlProblem> problem = FindXmlProblem(entry.bytes)) {
      if (!report) return;
      // A broken entry is an error only where its name claims a description or checksum; any other
      // file may well not be XML and gets a note.
      if (description_name || checksum_name) {
        Report(entry, problem->line, Severity::kError, "xml", problem->message);
      } else {
        Report(entry, 0, Severity::kNote, "ignored-entry",
               "not an XML document: the library ignores this entry");
      }
      return;
    }
    document->tree = ParseTree(entry.bytes);
    if (!document->tree) return;
    const xmlNode* root = xmlDocGetRootElement(document->tree.get());
    if (!root) return;
    document->root = root;
    // Empty for a namespaced root, so such an entry falls through to the report about an unusable
    // root, which reads the raw name again.
    const std::string root_name = IsElement(root) ? reinterpret_cast<const char*>(root->name) : "";
    if (root_name == "psd" || root_name == "innerpsd") {
      // Parsed a second time by the library's own reader, whose refusal decides the kind: a root
      // called "psd" alone is not enough for kModel.
      document->psd = PsdDocument::FromMemory(entry.bytes);
      if (document->psd) document->kind = root_name == "psd" ? Kind::kModel : Kind::kInner;
    } else if (root_name == "psdhash") {
      document->kind = Kind::kChecksum;
    }
    if (!report) return;
    if (root_name == "psd" && !document->psd) {
      Report(entry, Line(root), Severity::kError, "not-a-description",
             "a <psd> root needs the version 1.0 or 1.1 and at least one <model>: the library "
             "ignores this entry");
    } else if (root_name == "innerpsd" && !inner_name) {
      Report(entry, Line(root), Severity::kWarning, "ignored-entry",
             "an inner description is read only from the entry InnerData.psd: this one is "
             "ignored");
    } else if (inner_name && root_name != "innerpsd") {
      Report(entry, Line(root), Severity::kError, "not-a-description",
             "InnerData.psd needs the root <innerpsd>: its items are not read");
    } else if (root_name != "psd" && root_name != "innerpsd" && root_name != "psdhash") {
      if (description_name) {
        const std::string name = reinterpret_cast<const char*>(root->name);
        Report(entry, Line(root), Severity::kError, "not-a-description",
               "root element <" + name + ">" +
                   (root->ns ? " is in a namespace, and the library reads only elements without one"
                             : " is none of psd, innerpsd and psdhash") +
                   ": the library ignores this entry");
      } else if (!checksum_name) {
        Report(entry, 0, Severity::kNote, "ignored-entry",
               "not a description document: the library ignores this entry");
      }
      // A checksum entry with a foreign root gets no report here: if it belongs to a model,
      // CheckChecksums calls it unusable there.
      if (!checksum_name) return;
    }
    // Runs even when the library refused the document, so the schema can name the exact line
    // behind a general report made above.
    if (root_name == "psd" || root_name == "innerpsd" || root_name == "psdhash") {
      for (const SchemaProblem& problem : schema_.Validate(document->tree.get())) {
        Report(entry, problem.line, Severity::kError, CheckOfSchemaProblem(problem),
               problem.message);
      }
    }
  }

  void CheckInnerPresence(const Document* inner) {
    if (inner) return;
    for (const Document& document : documents_) {
      // A present but unusable InnerData.psd was reported where it lies.
      if (EqualsIgnoringAsciiCase(document.entry->name, kInnerEntry)) return;
    }
    // Without the inner document a complete archive cannot load its models, but loose files may
    // just be checked without it, so there it is only a note. The empty entry name marks a finding
    // about the archive itself.
    const Severity severity = inner_required_ ? Severity::kError : Severity::kNote;
    out_->push_back(Diagnostic{
        std::string(), 0, severity, "no-inner",
        inner_required_ ? "the archive has no InnerData.psd: no model can be loaded from it"
                        : "no InnerData.psd beside the files: the items it would add are not "
                          "known to the checks"});
  }

  void BuildTables(const Document* inner) {
    for (const Document& document : documents_) {
      if (document.kind != Kind::kModel) continue;
      // Gathers the item names by model id first, so several model elements with the same id lead
      // to one table, in line with how CheckModelDocument groups them.
      std::map<std::string, std::set<std::string>> declared;
      for (const xmlNode* model : Children(document.root, "model")) {
        std::set<std::string>& names = declared[Text(model, "id")];
        for (const xmlNode* item : Children(model, "item")) names.insert(Text(item, "name"));
      }
      for (auto& [id, names] : declared) {
        ModelTable table;
        table.document = &document;
        table.id = Wide(id);
        table.table = std::make_unique<ItemTable>();
        table.declared = std::move(names);
        // The source combines the entry's own document with the inner one, which is null when the
        // archive has none. References to inner items are found only because they are read into
        // the same table.
        IndexedSource source(document.psd->Document(), inner ? &inner->psd->Document() : nullptr,
                             table.id);
        XmlDescriptionReader<IndexedSource>(source, table.table.get()).Read();
        // Without these items, conditions that name them would be reported as referring to missing
        // items.
        AddSynthesizedItems(table.table.get());
        tables_.push_back(std::move(table));
      }
    }
  }

  // The first entry in name order that describes a model is the one the library reads.
  void CheckModelIds() {
    // Maps each id to the first document that has it. Context-only entries are recorded too, so a
    // checked entry can be reported as hidden by one that is itself not reported on.
    std::map<std::string, const Document*> first;
    for (const Document& document : documents_) {
      if (document.kind != Kind::kModel) continue;
      std::set<std::string> seen;
      for (const xmlNode* model : Children(document.root, "model")) {
        const std::string id = Text(model, "id");
        // A repeat within the same entry is already reported as duplicate-model and must not count
        // as a second entry.
        if (!seen.insert(id).second) continue;
        const auto [earlier, inserted] = first.emplace(id, &document);
        if (inserted || document.entry->context_only) continue;
        Report(*document.entry, Line(model), Severity::kError, "model-in-two-entries",
               "model " + Quote(id) + " is also described in " + earlier->second->entry->shown +
                   ", which sorts first: this description of it is never read");
      }
    }
  }

  const Document* FindEntry(const std::string& name) const {
    for (const Document& document : documents_) {
      if (EqualsIgnoringAsciiCase(document.entry->name, name)) return &document;
    }
    return nullptr;
  }

  // Pairs each model entry with its checksum entry and compares the sums, then reports checksum
  // entries that no model claimed. The second loop depends on the first having filled the set
  // completely.
  void CheckChecksums() {
    std::set<const Document*> paired;
    for (const Document& document : documents_) {
      if (document.kind != Kind::kModel) continue;
      const std::string checksum_name = Narrow(ChecksumEntryName(Wide(document.entry->name)));
      const Document* checksum = FindEntry(checksum_name);
      // Recorded before the skip below, so a checksum never counts as an orphan merely because its
      // model was given as context.
      if (checksum) paired.insert(checksum);
      // The pair is skipped only if nothing in it is to be reported on: a checksum entry under
      // check is still compared with a model given as context.
      if (document.entry->context_only && (!checksum || checksum->entry->context_only)) continue;
      // Computed over the raw bytes of the entry, so a change in white space alone gives another
      // sum.
      const std::string sum = Hex(PsdHash(document.entry->bytes));
      const std::string advice = "; it should hold <key value=\"" + sum + "\"/>";
      if (!checksum) {
        Report(*document.entry, 0, Severity::kNote, "checksum-missing",
               "no checksum entry " + checksum_name +
                   ": the model loads as a changed description (customize_enable)" + advice);
        continue;
      }
      const LintEntry& entry = *checksum->entry;
      const std::unique_ptr<ChecksumDocument> parsed = ChecksumDocument::FromMemory(entry.bytes);
      const OptionalText value = parsed ? parsed->Attribute(u"value") : OptionalText();
      // Picks the best line to point at: the first <key>, else the root, else none at all when the
      // entry did not parse.
      const xmlNode* key = checksum->root ? (Children(checksum->root, "key").empty()
                                                 ? checksum->root
                                                 : Children(checksum->root, "key").front())
                                          : nullptr;
      const int line = key ? Line(key) : 0;
      if (!parsed || !value.IsPresent()) {
        Report(entry, line, Severity::kError, "checksum-wrong",
               "not a usable checksum document (root <psdhash version=\"1.0\"> with a <key "
               "value=\"...\"/>): " +
                   document.entry->shown + " loads as a changed description" + advice);
        continue;
      }
      // The numbers are compared, not their spelling, so "1A2B" matches a sum shown as 00001A2B.
      const uint32_t held = ParseHex(value.Value());
      if (held != PsdHash(document.entry->bytes)) {
        Report(entry, line, Severity::kError, "checksum-wrong",
               "holds " + Hex(held) + ", but " + document.entry->shown + " sums to " + sum +
                   ": the model loads as a changed description" + advice);
      }
    }
    // Only entries that loaded as models claim a checksum, so one beside the inner document or
    // beside a description the library refused is reported here too.
    for (const Document& document : documents_) {
      if (document.entry->context_only || !EndsWith(document.entry->name, ".chk") ||
          paired.count(&document) != 0) {
        continue;
      }
      Report(*document.entry, 0, Severity::kWarning, "checksum-orphan",
             "no model description entry belongs to this checksum entry (a model entry "
             "X.psd has the checksum entry X.chk)");
    }
  }

  // The documents point into this vector, so it must not change after construction.
  std::vector<LintEntry> entries_;
  bool inner_required_;
  std::vector<Diagnostic>* out_;
  Linter linter_;
  Schema schema_;
  std::vector<Document> documents_;
  // Declared after documents_ and so destroyed before it: the tables go first, then the documents
  // they were built from.
  std::vector<ModelTable> tables_;
};

}  // namespace

// Takes the entries by value because it reorders them and then hands them on to ArchiveLint.
std::vector<Diagnostic> LintDescriptions(std::vector<LintEntry> entries, bool inner_required) {
  // Entry names sort as the library lists them, which decides which entry describes a model.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LintEntry& a, const LintEntry& b) { return a.name < b.name; });
  // Diagnostics come grouped by entry in that order (the archive's own first), then by line.
  std::map<std::string, size_t> entry_order{{std::string(), 0}};
  // Numbers the shown names 1, 2, 3 and so on, after the 0 of the empty name; a repeated name
  // keeps its first number. This has to happen before the entries are moved away below.
  for (const LintEntry& entry : entries) entry_order.emplace(entry.shown, entry_order.size());
  std::vector<Diagnostic> diagnostics;
  ArchiveLint(std::move(entries), inner_required, &diagnostics).Run();
  // A stable sort, so findings on the same line stay in the order in which the checks made them.
  std::stable_sort(diagnostics.begin(), diagnostics.end(),
                   [&](const Diagnostic& a, const Diagnostic& b) {
                     const size_t ea = entry_order[a.entry];
                     const size_t eb = entry_order[b.entry];
                     return ea != eb ? ea < eb : a.line < b.line;
                   });
  return diagnostics;
}

}  // namespace capsdb::tool
