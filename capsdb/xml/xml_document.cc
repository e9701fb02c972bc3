#include "capsdb/xml/xml_document.h"

#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "capsdb/base/limits.h"
#include "capsdb/base/platform.h"
#include "capsdb/xml/element_set.h"

namespace capsdb {
namespace {

// The reading semantics are libxml2's defaults: no DTD loading, no entity substitution into the
// tree, no validation. NONET only forbids network fetches, which those defaults never make, and
// NOERROR/NOWARNING only drop the SAX message callbacks, so the tree is the one a parse without
// options builds.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void IgnoreGenericError(void* /*context*/, const char* /*format*/, ...) {}

// libxml2 prints diagnostics through per-thread handlers; this silences the calling thread's
// handlers for a scope and puts the caller's own back afterwards. libxml2 reports running out of
// memory as just another error and may hand back a partial result (a parse cut short, a node set
// missing nodes), so the scope notes it; ThrowIfOutOfMemory turns it into std::bad_alloc.
class QuietLibxmlErrors {
 public:
  QuietLibxmlErrors()
      : generic_(xmlGenericError),
        generic_context_(xmlGenericErrorContext),
        structured_(xmlStructuredError),
        structured_context_(xmlStructuredErrorContext) {
    xmlResetLastError();
    xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
    xmlSetStructuredErrorFunc(this, NoteError);
  }
  ~QuietLibxmlErrors() {
    xmlSetGenericErrorFunc(generic_context_, generic_);
    xmlSetStructuredErrorFunc(structured_context_, structured_);
  }
  QuietLibxmlErrors(const QuietLibxmlErrors&) = delete;
  QuietLibxmlErrors& operator=(const QuietLibxmlErrors&) = delete;

  // Also the handler of an XPath context, with this scope as its user data. The parameter type
  // differs between libxml2 versions; the pointer type picks it.
  template <typename ErrorPointer>
  static void NoteError(void* context, ErrorPointer error) {
    if (context != nullptr && error != nullptr && error->code == XML_ERR_NO_MEMORY) {
      static_cast<QuietLibxmlErrors*>(context)->out_of_memory_ = true;
    }
  }
  bool OutOfMemory() const {
    const xmlError* last = xmlGetLastError();
    return out_of_memory_ || (last != nullptr && last->code == XML_ERR_NO_MEMORY);
  }
  void ThrowIfOutOfMemory() const {
    if (OutOfMemory()) throw std::bad_alloc();
  }

 private:
  xmlGenericErrorFunc generic_;
  void* generic_context_;
  xmlStructuredErrorFunc structured_;
  void* structured_context_;
  bool out_of_memory_ = false;
};

struct XPathContextDeleter {
  void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct XPathObjectDeleter {
  void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
struct XmlCharDeleter {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlText = std::unique_ptr<xmlChar, XmlCharDeleter>;

// The end of an ASCII text (the usual case), which is widened unit by unit without a decoder;
// null when some byte is not ASCII.
const xmlChar* AsciiEnd(const xmlChar* text) {
  for (; *text != 0; ++text) {
    if (*text >= 0x80) return nullptr;
  }
  return text;
}

// Straight into the final string: one allocation of exactly its size.
std::u16string FromXml(const xmlChar* text) {
  if (text == nullptr) return std::u16string();
  const xmlChar* end = AsciiEnd(text);
  if (end == nullptr) return platform::Utf16FromUtf8(reinterpret_cast<const char*>(text));
  return std::u16string(text, end);
}

// The same into a string that keeps its room.
void AssignFromXml(const xmlChar* text, std::u16string* out) {
  if (text == nullptr) return out->clear();
  const xmlChar* end = AsciiEnd(text);
  if (end == nullptr) {
    *out = platform::Utf16FromUtf8(reinterpret_cast<const char*>(text));
    return;
  }
  // Not assign(text, end): from iterators of another type it builds a temporary string first.
  out->resize(static_cast<size_t>(end - text));
  std::copy(text, end, out->begin());
}

std::string ToXml(std::u16string_view text) { return platform::Utf8FromUtf16(text); }

bool XmlNameTextEquals(const xmlChar* xml_name, std::u16string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i];
    if (unit == 0 || unit >= 0x80) {
      return ToXml(name) == reinterpret_cast<const char*>(xml_name);
    }
    if (xml_name[i] != unit) return false;
  }
  return xml_name[name.size()] == 0;
}

// Most names met differ from the one sought in their first unit, which is told here without a
// call; only a non-ASCII first unit needs the conversion.
inline bool XmlNameEquals(const xmlChar* xml_name, std::u16string_view name) {
  if (xml_name == nullptr) return false;
  if (!name.empty() && name[0] != 0 && name[0] < 0x80 && xml_name[0] != name[0]) return false;
  return XmlNameTextEquals(xml_name, name);
}

// The attribute's value with entity references replaced by their text.
std::u16string AttributeValue(const xmlAttr* attribute) {
  const xmlNode* children = attribute->children;
  if (children == nullptr) return std::u16string();
  if (children->type == XML_TEXT_NODE && children->next == nullptr) {
    return FromXml(children->content);
  }
  XmlText value(xmlNodeListGetString(attribute->doc, children, 1));
  return FromXml(value.get());
}

// Appends the text of a node list with entity references replaced by their values, as
// xmlNodeListGetString does, but in linear time and charged to *budget: every byte appended and
// every reference followed costs one, so neither long nor empty entities repeated many times
// come for free. False once the budget or the nesting bound is exceeded.
bool AppendExpanded(const xmlDoc* doc, const xmlNode* list, size_t depth, size_t* budget,
                    std::string* out) {
  for (const xmlNode* node = list; node != nullptr; node = node->next) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->content == nullptr) continue;
      const size_t length = std::strlen(reinterpret_cast<const char*>(node->content));
      if (length > *budget) return false;
      *budget -= length;
      out->append(reinterpret_cast<const char*>(node->content), length);
    } else if (node->type == XML_ENTITY_REF_NODE) {
      if (*budget == 0 || depth >= limits::kMaxEntityNesting) return false;
      --*budget;
      const xmlEntity* entity = xmlGetDocEntity(doc, node->name);
      if (entity != nullptr) {
        if (!AppendExpanded(doc, entity->children, depth + 1, budget, out)) return false;
      } else if (node->content != nullptr) {
        const size_t length = std::strlen(reinterpret_cast<const char*>(node->content));
        if (length > *budget) return false;
        *budget -= length;
        out->append(reinterpret_cast<const char*>(node->content), length);
      }
    }
  }
  return true;
}

// Replaces the entity references in every attribute value of the tree by their text, once, so
// that every later read, XPath predicates included, sees plain text. False when the values would
// grow beyond the document's expansion budget.
bool SubstituteAttributeEntities(xmlDoc* tree, size_t document_bytes) {
  size_t budget =
      document_bytes > limits::kMaxAttributeExpansionBytes / limits::kAttributeExpansionFactor
          ? limits::kMaxAttributeExpansionBytes
          : document_bytes * limits::kAttributeExpansionFactor;
  xmlNode* const root = xmlDocGetRootElement(tree);
  std::string value;
  for (xmlNode* node = root; node != nullptr;) {
    if (node->type == XML_ELEMENT_NODE) {
      for (xmlAttr* attribute = node->properties; attribute != nullptr;
           attribute = attribute->next) {
        xmlNode* children = attribute->children;
        if (children == nullptr || (children->type == XML_TEXT_NODE && children->next == nullptr)) {
          continue;
        }
        value.clear();
        if (!AppendExpanded(tree, children, 0, &budget, &value)) return false;
        xmlNode* text = xmlNewDocTextLen(tree, reinterpret_cast<const xmlChar*>(value.data()),
                                         static_cast<int>(value.size()));
        if (text == nullptr) throw std::bad_alloc();
        xmlFreeNodeList(children);
        text->parent = reinterpret_cast<xmlNode*>(attribute);
        attribute->children = text;
        attribute->last = text;
      }
      if (node->children != nullptr) {
        node = node->children;
        continue;
      }
    }
    while (node != root && node->next == nullptr) node = node->parent;
    if (node == root) break;
    node = node->next;
  }
  return true;
}

const xmlAttr* FindAttribute(const xmlNode* element, std::u16string_view name,
                             bool outside_namespaces_only) {
  for (const xmlAttr* attribute = element->properties; attribute != nullptr;
       attribute = attribute->next) {
    if (outside_namespaces_only && attribute->ns != nullptr) continue;
    if (XmlNameEquals(attribute->name, name)) return attribute;
  }
  return nullptr;
}

// Mirrors libxml2's xmlXPathNodeValHash for an attribute: the first two bytes of its literal
// text children, entity references skipped.
unsigned AttributeHash(const xmlAttr* attribute) {
  unsigned hash = 0;
  bool one_byte_seen = false;
  for (const xmlNode* child = attribute->children; child != nullptr; child = child->next) {
    if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) continue;
    const xmlChar* text = child->content;
    if (text == nullptr || text[0] == 0) continue;
    if (one_byte_seen) return hash + (static_cast<unsigned>(text[0]) << 8);
    if (text[1] == 0) {
      one_byte_seen = true;
      hash = text[0];
    } else {
      return text[0] + (static_cast<unsigned>(text[1]) << 8);
    }
  }
  return hash;
}

// Mirrors libxml2's xmlXPathStringHash, on the value's UTF-8 text.
unsigned StringHash(const xmlChar* utf8) {
  if (utf8 == nullptr || utf8[0] == 0) return 0;
  return utf8[1] == 0 ? utf8[0] : utf8[0] + (static_cast<unsigned>(utf8[1]) << 8);
}

// The attribute's value as UTF-8 text, entity references replaced: the tree's own text when the
// value is held as one text node (every value is, once loading has substituted references),
// else a copy kept in *copy.
const xmlChar* AttributeText(const xmlAttr* attribute, XmlText* copy) {
  static const xmlChar kEmpty[] = {0};
  const xmlNode* children = attribute->children;
  if (children == nullptr) return kEmpty;
  if (children->type == XML_TEXT_NODE && children->next == nullptr) {
    return children->content == nullptr ? kEmpty : children->content;
  }
  copy->reset(xmlNodeListGetString(attribute->doc, children, 1));
  return copy->get() == nullptr ? kEmpty : copy->get();
}

// Attributes that share a local name (different namespaces) keep the first one's value.
ElementRecord MakeRecord(const xmlNode* element) {
  ElementRecord::AttributeMap attributes;
  for (const xmlAttr* attribute = element->properties; attribute != nullptr;
       attribute = attribute->next) {
    attributes.emplace(FromXml(attribute->name), AttributeValue(attribute));
  }
  return ElementRecord(FromXml(element->name), std::move(attributes));
}

// Splits an absolute path of plain element names ("/rcf/featurelock/item"), the only form the
// library itself selects with; false for anything else (predicates, axes, wildcards, prefixes).
bool SplitChildPath(std::u16string_view xpath, std::vector<std::u16string_view>* steps) {
  if (xpath.size() < 2 || xpath.front() != u'/') return false;
  size_t start = 1;
  for (size_t at = 1; at <= xpath.size(); ++at) {
    if (at < xpath.size() && xpath[at] != u'/') {
      const char16_t unit = xpath[at];
      const bool name_unit =
          (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || unit == u'_' ||
          (at > start && ((unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'.'));
      if (!name_unit) return false;
      continue;
    }
    if (at == start) return false;
    steps->push_back(xpath.substr(start, at - start));
    start = at + 1;
  }
  return true;
}

const xmlNode* FirstElementFrom(const xmlNode* node) {
  while (node != nullptr && node->type != XML_ELEMENT_NODE) node = node->next;
  return node;
}

// An attribute's text as bytes that stay valid after the call: the tree's own, or, when the
// text had to be assembled into a copy that goes with the call, kept in *storage.
std::string_view HeldBytes(const xmlChar* text, const XmlText& copy, std::string* storage) {
  const std::string_view bytes(reinterpret_cast<const char*>(text));
  if (copy == nullptr) return bytes;
  storage->assign(bytes);
  return std::string_view(*storage);
}

// Tells which children carry a name. Siblings mostly share a few names, which the parser's
// dictionary interns: a name pointer already compared answers without comparing the text again.
class ChildNameFilter {
 public:
  explicit ChildNameFilter(std::u16string_view name) : name_(name) {}

  bool Matches(const xmlNode* child) {
    if (child->ns != nullptr || child->name == different_) return false;
    if (child->name != matching_) {
      if (!XmlNameEquals(child->name, name_)) {
        different_ = child->name;
        return false;
      }
      matching_ = child->name;
    }
    return true;
  }

 private:
  std::u16string_view name_;
  const xmlChar* matching_ = nullptr;
  const xmlChar* different_ = nullptr;
};

}  // namespace

std::u16string XmlElement::Name() const {
  return node_ == nullptr ? std::u16string() : FromXml(node_->name);
}

bool XmlElement::IsNamed(std::u16string_view name) const {
  return node_ != nullptr && node_->ns == nullptr && XmlNameEquals(node_->name, name);
}

OptionalText XmlElement::Attribute(std::u16string_view name) const {
  if (node_ == nullptr) return OptionalText();
  const xmlAttr* attribute = FindAttribute(node_, name, /*outside_namespaces_only=*/false);
  return attribute == nullptr ? OptionalText() : OptionalText(AttributeValue(attribute));
}

bool XmlElement::AttributeInto(std::u16string_view name, std::u16string* value) const {
  const xmlAttr* attribute =
      node_ == nullptr ? nullptr : FindAttribute(node_, name, /*outside_namespaces_only=*/false);
  if (attribute == nullptr) {
    value->clear();
    return false;
  }
  XmlText copy;
  AssignFromXml(AttributeText(attribute, &copy), value);
  return true;
}

std::optional<std::string_view> XmlElement::AttributeBytes(std::u16string_view name,
                                                           std::string* storage) const {
  if (node_ == nullptr) return std::nullopt;
  const xmlAttr* attribute = FindAttribute(node_, name, /*outside_namespaces_only=*/false);
  if (attribute == nullptr) return std::nullopt;
  XmlText copy;
  return HeldBytes(AttributeText(attribute, &copy), copy, storage);
}

OptionalText XmlElement::SelectableAttribute(std::u16string_view name) const {
  if (node_ == nullptr) return OptionalText();
  const xmlAttr* attribute = FindAttribute(node_, name, /*outside_namespaces_only=*/true);
  if (attribute == nullptr) return OptionalText();
  XmlText copy;
  const xmlChar* text = AttributeText(attribute, &copy);
  if (AttributeHash(attribute) != StringHash(text)) return OptionalText();
  return OptionalText(FromXml(text));
}

std::optional<std::string_view> XmlElement::SelectableAttributeBytes(std::u16string_view name,
                                                                     std::string* storage) const {
  if (node_ == nullptr) return std::nullopt;
  const xmlAttr* attribute = FindAttribute(node_, name, /*outside_namespaces_only=*/true);
  if (attribute == nullptr) return std::nullopt;
  XmlText copy;
  const xmlChar* text = AttributeText(attribute, &copy);
  if (AttributeHash(attribute) != StringHash(text)) return std::nullopt;
  return HeldBytes(text, copy, storage);
}

XmlElement XmlElement::FirstChildElement() const {
  return node_ == nullptr ? XmlElement() : XmlElement(FirstElementFrom(node_->children));
}

XmlElement XmlElement::NextSiblingElement() const {
  return node_ == nullptr ? XmlElement() : XmlElement(FirstElementFrom(node_->next));
}

template <typename Out>
size_t XmlElement::AppendChildren(std::u16string_view name, Out* out) const {
  if (node_ == nullptr) return 0;
  size_t walked = 0;
  ChildNameFilter named(name);
  for (const xmlNode* child = FirstElementFrom(node_->children); child != nullptr;
       child = FirstElementFrom(child->next)) {
    ++walked;
    if (!named.Matches(child)) continue;
    if constexpr (std::is_same_v<Out, std::vector<XmlElement>>) {
      if (out->capacity() == 0) out->reserve(4);
    }
    out->push_back(XmlElement(child));
  }
  return walked;
}

size_t XmlElement::AppendChildrenNamed(std::u16string_view name,
                                       std::vector<XmlElement>* out) const {
  return AppendChildren(name, out);
}

size_t XmlElement::AppendChildrenNamed(std::u16string_view name, ElementSet* out) const {
  return AppendChildren(name, out);
}

XmlElement XmlElement::NthChildNamed(std::u16string_view name, size_t k, size_t limit,
                                     bool* cut) const {
  *cut = false;
  if (node_ == nullptr || k == 0) return XmlElement();
  size_t walked = 0;
  ChildNameFilter named(name);
  for (const xmlNode* child = FirstElementFrom(node_->children); child != nullptr;
       child = FirstElementFrom(child->next)) {
    if (walked++ == limit) {
      *cut = true;
      return XmlElement();
    }
    if (named.Matches(child) && --k == 0) return XmlElement(child);
  }
  return XmlElement();
}

XmlElement XmlElement::NextSiblingNamed(std::u16string_view name) const {
  if (node_ == nullptr) return XmlElement();
  ChildNameFilter named(name);
  for (const xmlNode* sibling = FirstElementFrom(node_->next); sibling != nullptr;
       sibling = FirstElementFrom(sibling->next)) {
    if (named.Matches(sibling)) return XmlElement(sibling);
  }
  return XmlElement();
}

ElementRecord XmlElement::ToRecord() const {
  return node_ == nullptr ? ElementRecord() : MakeRecord(node_);
}

std::unique_ptr<XmlDocument> XmlDocument::FromMemory(std::string_view bytes) {
  auto document = std::make_unique<XmlDocument>();
  if (!document->LoadFromMemory(bytes)) return nullptr;
  return document;
}

XmlDocument::~XmlDocument() { FreeTree(); }

void XmlDocument::FreeTree() {
  if (tree_ != nullptr) {
    std::lock_guard<std::mutex> lock(platform::ProcessLock());
    xmlFreeDoc(tree_);
  }
  tree_ = nullptr;
  cursor_ = nullptr;
}

void XmlDocument::ResetCursor() {
  cursor_ = tree_ == nullptr ? nullptr : xmlDocGetRootElement(tree_);
}

bool XmlDocument::CursorIsNotElement() const {
  return cursor_ == nullptr || cursor_->type != XML_ELEMENT_NODE;
}

std::u16string XmlDocument::CursorName() const {
  return CursorIsNotElement() ? std::u16string() : FromXml(cursor_->name);
}

bool XmlDocument::MoveToFirstChild() {
  // An entity reference's children pointer leads to the entity declaration in the DTD, which is
  // not part of the element tree.
  if (cursor_ == nullptr || cursor_->type == XML_ENTITY_REF_NODE || cursor_->children == nullptr) {
    return false;
  }
  cursor_ = cursor_->children;
  return true;
}

bool XmlDocument::MoveToNextSibling() {
  if (cursor_ == nullptr || cursor_->next == nullptr) return false;
  cursor_ = cursor_->next;
  return true;
}

OptionalText XmlDocument::CursorAttribute(std::u16string_view name) const {
  if (CursorIsNotElement()) return OptionalText();
  const std::string xml_name = ToXml(name);
  const xmlChar* const xml_name_text = reinterpret_cast<const xmlChar*>(xml_name.c_str());
  XmlText value(xmlGetProp(cursor_, xml_name_text));
  if (value == nullptr) {
    // Null for an attribute that is there means its copy could not be made.
    if (xmlHasProp(cursor_, xml_name_text) != nullptr) throw std::bad_alloc();
    return OptionalText();
  }
  return OptionalText(FromXml(value.get()));
}

std::vector<ElementRecord> XmlDocument::Select(std::u16string_view xpath) const {
  std::vector<ElementRecord> records;
  if (tree_ == nullptr) return records;
  std::vector<std::u16string_view> steps;
  if (SplitChildPath(xpath, &steps)) {
    // The same elements, in the same order, as libxml2's XPath gives, whose evaluation frees
    // memory twice or leaves node sets broken when an allocation fails.
    std::vector<const xmlNode*> level;
    const xmlNode* root = xmlDocGetRootElement(tree_);
    if (XmlElement(root).IsNamed(steps.front())) level.push_back(root);
    std::vector<const xmlNode*> next;
    for (size_t step = 1; step < steps.size() && !level.empty(); ++step) {
      next.clear();
      for (const xmlNode* parent : level) {
        for (XmlElement child = XmlElement(parent).FirstChildElement(); child;
             child = child.NextSiblingElement()) {
          if (child.IsNamed(steps[step])) next.push_back(child.node_);
        }
      }
      level.swap(next);
    }
    records.reserve(level.size());
    for (const xmlNode* element : level) records.push_back(MakeRecord(element));
    return records;
  }
  try {
    // Syntax errors report through the context's handler; a few internal messages still go to
    // the thread's generic channel.
    QuietLibxmlErrors quiet;
    std::unique_ptr<xmlXPathContext, XPathContextDeleter> context(xmlXPathNewContext(tree_));
    if (context == nullptr) throw std::bad_alloc();
    context->error = QuietLibxmlErrors::NoteError;
    context->userData = &quiet;
    if (!ordered_) {
      // Numbers the elements once so that this and every later Select sort node sets cheaply.
      xmlXPathOrderDocElems(tree_);
      ordered_ = true;
    }
    const std::string expression = ToXml(xpath);
    std::unique_ptr<xmlXPathObject, XPathObjectDeleter> result(xmlXPathEvalExpression(
        reinterpret_cast<const xmlChar*>(expression.c_str()), context.get()));
    // A node set is not to be trusted once memory ran out while it was built.
    quiet.ThrowIfOutOfMemory();
    if (result == nullptr) throw std::runtime_error("xmlXPathEvalExpression failed.");
    if (result->type == XPATH_NODESET && result->nodesetval != nullptr) {
      const xmlNodeSet* nodes = result->nodesetval;
      records.reserve(static_cast<size_t>(nodes->nodeNr));
      for (int i = 0; i < nodes->nodeNr; ++i) {
        const xmlNode* node = nodes->nodeTab[i];
        if (node != nullptr && node->type == XML_ELEMENT_NODE) records.push_back(MakeRecord(node));
      }
    }
  } catch (const std::bad_alloc&) {
    // Not a malformed expression: the caller must not mistake it for "no elements".
    throw;
  } catch (...) {
    records.clear();
  }
  return records;
}

bool XmlDocument::LoadFromMemory(std::string_view bytes) {
  FreeTree();
  ordered_ = false;
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());

  std::lock_guard<std::mutex> lock(platform::ProcessLock());
  xmlInitParser();
  QuietLibxmlErrors quiet;
  if (!bytes.empty() && bytes.size() <= static_cast<size_t>(INT_MAX)) {
    tree_ = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "", nullptr, kParseOptions);
  }
  cursor_ = tree_ == nullptr ? nullptr : xmlDocGetRootElement(tree_);
  bool expanded = true;
  try {
    // A parse that ran out of memory stops early, yet hands back what it had as well formed.
    quiet.ThrowIfOutOfMemory();
    expanded = cursor_ == nullptr || SubstituteAttributeEntities(tree_, bytes.size());
  } catch (...) {
    xmlFreeDoc(tree_);
    tree_ = nullptr;
    cursor_ = nullptr;
    throw;
  }
  if (!expanded) {
    xmlFreeDoc(tree_);
    tree_ = nullptr;
    cursor_ = nullptr;
  }
  if (cursor_ == nullptr) {
    // A tree without a root stays owned and is freed with the document.
    xmlResetLastError();
    return false;
  }
  return true;
}

size_t XmlDocument::ElementCount() const {
  const xmlNode* const root = tree_ == nullptr ? nullptr : xmlDocGetRootElement(tree_);
  if (root == nullptr) return 0;
  // Depth first through the parent links, so that counting takes no memory.
  size_t count = 0;
  const xmlNode* node = root;
  while (true) {
    ++count;
    if (const xmlNode* child = FirstElementFrom(node->children)) {
      node = child;
      continue;
    }
    while (true) {
      if (node == root) return count;
      if (const xmlNode* next = FirstElementFrom(node->next)) {
        node = next;
        break;
      }
      node = node->parent;
    }
  }
}

XmlElement XmlDocument::Root() const {
  return XmlElement(tree_ == nullptr ? nullptr : xmlDocGetRootElement(tree_));
}

}  // namespace capsdb
