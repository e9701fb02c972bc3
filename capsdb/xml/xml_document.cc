#include "capsdb/xml/xml_document.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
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
#include <unordered_map>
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
const char* AsciiEnd(std::string_view text) {
  for (const char& byte : text) {
    if (static_cast<unsigned char>(byte) >= 0x80) return nullptr;
  }
  return text.data() + text.size();
}

// Straight into the final string: one allocation of exactly its size.
std::u16string FromUtf8(std::string_view text) {
  const char* end = AsciiEnd(text);
  if (end == nullptr) return platform::Utf16FromUtf8(std::string(text));
  return std::u16string(reinterpret_cast<const unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(end));
}

std::u16string FromXml(const xmlChar* text) {
  if (text == nullptr) return std::u16string();
  return FromUtf8(reinterpret_cast<const char*>(text));
}

// The same into a string that keeps its room.
void AssignFromUtf8(std::string_view text, std::u16string* out) {
  const char* end = AsciiEnd(text);
  if (end == nullptr) {
    *out = platform::Utf16FromUtf8(std::string(text));
    return;
  }
  // Not assign(text, end): from iterators of another type it builds a temporary string first.
  out->resize(text.size());
  std::copy(reinterpret_cast<const unsigned char*>(text.data()),
            reinterpret_cast<const unsigned char*>(end), out->begin());
}

std::string ToXml(std::u16string_view text) { return platform::Utf8FromUtf16(text); }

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

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
  return bytes;
}

// How many bytes the substituted attribute values of a document of that size may add up to.
size_t ExpansionBudget(size_t document_bytes) {
  return document_bytes > limits::kMaxAttributeExpansionBytes / limits::kAttributeExpansionFactor
             ? limits::kMaxAttributeExpansionBytes
             : document_bytes * limits::kAttributeExpansionFactor;
}

// Replaces the entity references in every attribute value of the tree by their text, once, so
// that every later read, XPath predicates included, sees plain text. False when the values would
// grow beyond the document's expansion budget.
bool SubstituteAttributeEntities(xmlDoc* tree, size_t document_bytes) {
  size_t budget = ExpansionBudget(document_bytes);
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

// Tells which children carry a name. Siblings mostly share a few names, each one id in the
// tree: an id already compared answers without comparing the text again.
class ChildNameFilter {
 public:
  ChildNameFilter(const CompactTree* tree, std::u16string_view name) : tree_(tree), name_(name) {}

  bool Matches(const CompactTree::Element* child) {
    const uint32_t id = child->name;
    if (id == matching_) return true;
    if (id == different_ || CompactTree::InNamespace(id)) return false;
    if (!tree_->NameIs(id, name_)) {
      different_ = id;
      return false;
    }
    matching_ = id;
    return true;
  }

 private:
  // No id has this value: it carries the namespace bit, which Matches rules out first.
  static constexpr uint32_t kNoId = ~uint32_t{0};

  const CompactTree* tree_;
  std::u16string_view name_;
  uint32_t matching_ = kNoId;
  uint32_t different_ = kNoId;
};

}  // namespace

// Records libxml2's SAX2 events of one parse into a CompactTree. Only the document's own
// elements are recorded: content that an entity reference brings in is parsed by libxml2 on a
// parser context of its own, whose events go to libxml2's tree builder as they would in a DOM
// parse, so that entity declarations end up holding the same nodes (attribute values read them)
// and a repeated reference is not parsed again. The DTD goes into libxml2's scratch document.
class CompactTreeBuilder {
 public:
  CompactTreeBuilder(CompactTree* tree, size_t budget) : tree_(tree), budget_(budget) {}

  // Parses bytes (not empty, at most INT_MAX long) into the tree. False when they are not
  // well-formed or the values outgrow the budget; throws what the recording threw.
  bool Parse(std::string_view bytes);

 private:
  static CompactTreeBuilder* Of(void* context) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    auto* builder = static_cast<CompactTreeBuilder*>(parser->_private);
    return builder != nullptr && builder->parser_ == parser ? builder : nullptr;
  }
  // A C++ exception must not unwind through libxml2: it is kept and the parse stopped.
  template <typename Step>
  void Guarded(Step step) {
    try {
      step();
    } catch (...) {
      error_ = std::current_exception();
      xmlStopParser(parser_);
    }
  }

  static void StartElement(void* context, const xmlChar* localname, const xmlChar* prefix,
                           const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                           int attributeCount, int defaultedCount, const xmlChar** attributes) {
    CompactTreeBuilder* builder = Of(context);
    if (builder == nullptr) {
      return xmlSAX2StartElementNs(context, localname, prefix, uri, namespaceCount, namespaces,
                                   attributeCount, defaultedCount, attributes);
    }
    builder->Guarded([&] {
      builder->Start(localname, prefix, uri, attributeCount, defaultedCount, attributes);
    });
  }
  static void EndElement(void* context, const xmlChar* localname, const xmlChar* prefix,
                         const xmlChar* uri) {
    CompactTreeBuilder* builder = Of(context);
    if (builder == nullptr) return xmlSAX2EndElementNs(context, localname, prefix, uri);
    if (!builder->open_.empty()) {
      builder->open_.pop_back();
      builder->lastChild_.pop_back();
    }
  }
  static void Characters(void* context, const xmlChar* text, int length) {
    if (Of(context) == nullptr) xmlSAX2Characters(context, text, length);
  }
  static void CdataBlock(void* context, const xmlChar* text, int length) {
    if (Of(context) == nullptr) xmlSAX2CDataBlock(context, text, length);
  }
  static void Comment(void* context, const xmlChar* text) {
    if (Of(context) == nullptr) xmlSAX2Comment(context, text);
  }
  static void ProcessingInstruction(void* context, const xmlChar* target, const xmlChar* data) {
    if (Of(context) == nullptr) xmlSAX2ProcessingInstruction(context, target, data);
  }
  static void Reference(void* context, const xmlChar* name) {
    if (Of(context) == nullptr) xmlSAX2Reference(context, name);
  }
  static void AttributeDecl(void* context, const xmlChar* element, const xmlChar* name, int type,
                            int def, const xmlChar* defaultValue, xmlEnumeration* tree) {
    if (CompactTreeBuilder* builder = Of(context)) builder->tree_->declaresAttributes_ = true;
    xmlSAX2AttributeDecl(context, element, name, type, def, defaultValue, tree);
  }

  void Start(const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
             int attributeCount, int defaultedCount, const xmlChar** attributes);
  uint32_t Intern(const xmlChar* name);
  // A name with a prefix no declaration binds keeps the prefix and is in no namespace.
  const xmlChar* UnboundName(const xmlChar* prefix, const xmlChar* localname) {
    const xmlChar* name = xmlDictQLookup(parser_->dict, prefix, localname);
    if (name == nullptr) throw std::bad_alloc();
    return name;
  }
  // Appends the value as libxml2's tree would hold it once its entity references are
  // substituted; false when that outgrows the budget.
  bool AppendValue(const xmlChar* value, const xmlChar* end);

  CompactTree* tree_;
  size_t budget_;
  xmlParserCtxt* parser_ = nullptr;
  // The open elements, and the last child recorded under each.
  std::vector<uint32_t> open_;
  std::vector<uint32_t> lastChild_;
  // Names by libxml2's dictionary entry: the parser interns every name it hands over.
  std::unordered_map<const xmlChar*, uint32_t> ids_;
  struct Cached {
    const xmlChar* name = nullptr;
    uint32_t id = 0;
  };
  static constexpr size_t kCached = 64;
  Cached cache_[kCached];
  std::string expanded_;
  bool overBudget_ = false;
  std::exception_ptr error_;
};

uint32_t CompactTreeBuilder::Intern(const xmlChar* name) {
  // A document uses a few dozen names over and over: most are found in the cache.
  Cached& cached = cache_[(reinterpret_cast<uintptr_t>(name) >> 4) % kCached];
  if (cached.name == name) return cached.id;
  auto [it, added] = ids_.try_emplace(name, static_cast<uint32_t>(tree_->names_.size()));
  if (added) {
    if (tree_->names_.size() >= CompactTree::kInNamespace) throw std::length_error("names");
    tree_->names_.push_back(FromXml(name));
  }
  cached = Cached{name, it->second};
  return it->second;
}

bool CompactTreeBuilder::AppendValue(const xmlChar* value, const xmlChar* end) {
  const size_t length = static_cast<size_t>(end - value);
  std::string& values = tree_->values_;
  if (values.size() + length > UINT32_MAX) throw std::length_error("values");
  // The parser hands over a value with references left in it as a copy that ends in a zero
  // byte, and a plain value as bytes of the input, which end at the quote (what libxml2's tree
  // builder tells them apart by). Only references to entities need the decoding libxml2's tree
  // builder would do, which keeps character references apart as "&#38;".
  if (*end != 0 || std::memchr(value, '&', length) == nullptr) {
    values.append(reinterpret_cast<const char*>(value), length);
  } else {
    struct ListDeleter {
      void operator()(xmlNode* list) const { xmlFreeNodeList(list); }
    };
    std::unique_ptr<xmlNode, ListDeleter> list(
        xmlStringLenGetNodeList(parser_->myDoc, value, static_cast<int>(length)));
    const xmlNode* first = list.get();
    if (first == nullptr) {
      // No text at all, or no memory for it, which the caller's error scope tells.
    } else if (first->type == XML_TEXT_NODE && first->next == nullptr) {
      if (first->content != nullptr) values.append(reinterpret_cast<const char*>(first->content));
    } else {
      expanded_.clear();
      if (!AppendExpanded(parser_->myDoc, first, 0, &budget_, &expanded_)) return false;
      if (values.size() + expanded_.size() > UINT32_MAX) throw std::length_error("values");
      values += expanded_;
    }
  }
  return true;
}

void CompactTreeBuilder::Start(const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                               int attributeCount, int defaultedCount, const xmlChar** attributes) {
  std::vector<CompactTree::Element>& elements = tree_->elements_;
  std::vector<CompactTree::Attribute>& all = tree_->attributes_;
  if (elements.size() >= UINT32_MAX ||
      all.size() + static_cast<size_t>(attributeCount) > UINT32_MAX) {
    throw std::length_error("elements");
  }
  CompactTree::Element element{};
  const xmlChar* name =
      prefix != nullptr && uri == nullptr ? UnboundName(prefix, localname) : localname;
  element.name = Intern(name) | (uri != nullptr ? CompactTree::kInNamespace : 0);
  element.firstAttribute = static_cast<uint32_t>(all.size());
  // Attributes defaulted from the DTD come last; libxml2's tree leaves them out unless asked to
  // complete attributes.
  if (defaultedCount != 0 && (parser_->loadsubset & XML_COMPLETE_ATTRS) == 0) {
    attributeCount -= defaultedCount;
  }
  for (int i = 0; i < attributeCount; ++i) {
    const xmlChar* const* attribute = attributes + 5 * i;
    const xmlChar* attributeName = attribute[0];
    uint32_t flags = 0;
    if (attribute[1] != nullptr) {
      if (attribute[2] == nullptr) {
        attributeName = UnboundName(attribute[1], attribute[0]);
      } else {
        flags = CompactTree::kInNamespace;
      }
    }
    all.push_back(CompactTree::Attribute{Intern(attributeName) | flags,
                                         static_cast<uint32_t>(tree_->values_.size())});
    if (!AppendValue(attribute[3], attribute[4])) {
      overBudget_ = true;
      xmlStopParser(parser_);
      return;
    }
  }
  const uint32_t index = static_cast<uint32_t>(elements.size());
  if (index >= CompactTree::kHasChildren) throw std::length_error("elements");
  elements.push_back(element);
  if (!open_.empty()) {
    uint32_t& last = lastChild_.back();
    if (last == 0) {
      elements[open_.back()].nextSibling |= CompactTree::kHasChildren;
    } else {
      elements[last].nextSibling |= index;
    }
    last = index;
  }
  open_.push_back(index);
  lastChild_.push_back(0);
}

bool CompactTreeBuilder::Parse(std::string_view bytes) {
  struct ParserDeleter {
    void operator()(xmlParserCtxt* parser) const {
      // The scratch document holds the DTD, and the nodes of entities referenced in content.
      xmlFreeDoc(parser->myDoc);
      parser->myDoc = nullptr;
      xmlFreeParserCtxt(parser);
    }
  };
  // What xmlReadMemory does, with this builder's events instead of the tree builder's.
  std::unique_ptr<xmlParserCtxt, ParserDeleter> parser(
      xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
  if (parser == nullptr) throw std::bad_alloc();
  xmlCtxtUseOptions(parser.get(), kParseOptions);
  if (parser->input != nullptr && parser->input->filename == nullptr) {
    parser->input->filename =
        reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>("")));
  }
  xmlSAXHandler* sax = parser->sax;
  sax->startElementNs = StartElement;
  sax->endElementNs = EndElement;
  // The parser tells blanks apart only when these two differ; they must stay the same.
  const bool blanksAreCharacters = sax->ignorableWhitespace == sax->characters;
  sax->characters = Characters;
  if (blanksAreCharacters) sax->ignorableWhitespace = Characters;
  sax->cdataBlock = CdataBlock;
  sax->comment = Comment;
  sax->processingInstruction = ProcessingInstruction;
  sax->reference = Reference;
  sax->attributeDecl = AttributeDecl;
  parser->_private = this;
  parser_ = parser.get();
  xmlParseDocument(parser.get());
  parser_ = nullptr;
  const bool parsed =
      parser->wellFormed && !overBudget_ && error_ == nullptr && !tree_->elements_.empty();
  parser.reset();
  if (error_ != nullptr) std::rethrow_exception(error_);
  if (!parsed) return false;
  tree_->attributes_.push_back(
      CompactTree::Attribute{0, static_cast<uint32_t>(tree_->values_.size())});
  // The arrays grew by doubling; the parser's copy of the input is gone by now, so trimming
  // them lowers what the document keeps without raising the peak of the load.
  tree_->elements_.shrink_to_fit();
  tree_->attributes_.shrink_to_fit();
  tree_->values_.shrink_to_fit();
  return true;
}

const CompactTree::Attribute* XmlElement::Find(std::u16string_view name,
                                               bool outsideNamespacesOnly) const {
  if (element_ == nullptr) return nullptr;
  const CompactTree::Attribute* end = tree_->AttributesEnd(element_);
  for (const CompactTree::Attribute* attribute = tree_->AttributesBegin(element_); attribute != end;
       ++attribute) {
    if (outsideNamespacesOnly && CompactTree::InNamespace(attribute->name)) continue;
    if (tree_->NameIs(attribute->name, name)) return attribute;
  }
  return nullptr;
}

std::u16string XmlElement::Name() const {
  return element_ == nullptr ? std::u16string() : tree_->NameText(element_->name);
}

OptionalText XmlElement::Attribute(std::u16string_view name) const {
  const CompactTree::Attribute* attribute = Find(name, /*outsideNamespacesOnly=*/false);
  return attribute == nullptr ? OptionalText() : OptionalText(FromUtf8(tree_->Value(attribute)));
}

bool XmlElement::AttributeInto(std::u16string_view name, std::u16string* value) const {
  const CompactTree::Attribute* attribute = Find(name, /*outsideNamespacesOnly=*/false);
  if (attribute == nullptr) {
    value->clear();
    return false;
  }
  AssignFromUtf8(tree_->Value(attribute), value);
  return true;
}

std::optional<std::string_view> XmlElement::AttributeBytes(std::u16string_view name) const {
  const CompactTree::Attribute* attribute = Find(name, /*outsideNamespacesOnly=*/false);
  if (attribute == nullptr) return std::nullopt;
  return tree_->Value(attribute);
}

// libxml2 screens [@name='V'] by a hash of the attribute's leading literal text against one of
// V. Every value here is one substituted text, whose hash is the value's own, so the screen
// passes exactly when the comparison that follows it can: only the namespace rule remains.
OptionalText XmlElement::SelectableAttribute(std::u16string_view name) const {
  const CompactTree::Attribute* attribute = Find(name, /*outsideNamespacesOnly=*/true);
  return attribute == nullptr ? OptionalText() : OptionalText(FromUtf8(tree_->Value(attribute)));
}

std::optional<std::string_view> XmlElement::SelectableAttributeBytes(
    std::u16string_view name) const {
  const CompactTree::Attribute* attribute = Find(name, /*outsideNamespacesOnly=*/true);
  if (attribute == nullptr) return std::nullopt;
  return tree_->Value(attribute);
}

template <typename Out>
size_t XmlElement::AppendChildren(std::u16string_view name, Out* out) const {
  if (element_ == nullptr) return 0;
  size_t walked = 0;
  ChildNameFilter named(tree_, name);
  for (const CompactTree::Element* child = tree_->FirstChild(element_); child != nullptr;
       child = tree_->NextSibling(child)) {
    ++walked;
    if (!named.Matches(child)) continue;
    if constexpr (std::is_same_v<Out, std::vector<XmlElement>>) {
      if (out->capacity() == 0) out->reserve(4);
    }
    out->push_back(XmlElement(tree_, child));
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
  if (element_ == nullptr || k == 0) return XmlElement();
  size_t walked = 0;
  ChildNameFilter named(tree_, name);
  for (const CompactTree::Element* child = tree_->FirstChild(element_); child != nullptr;
       child = tree_->NextSibling(child)) {
    if (walked++ == limit) {
      *cut = true;
      return XmlElement();
    }
    if (named.Matches(child) && --k == 0) return XmlElement(tree_, child);
  }
  return XmlElement();
}

XmlElement XmlElement::NextSiblingNamed(std::u16string_view name) const {
  if (element_ == nullptr) return XmlElement();
  ChildNameFilter named(tree_, name);
  for (const CompactTree::Element* sibling = tree_->NextSibling(element_); sibling != nullptr;
       sibling = tree_->NextSibling(sibling)) {
    if (named.Matches(sibling)) return XmlElement(tree_, sibling);
  }
  return XmlElement();
}

// Attributes that share a name (different namespaces) keep the first one's value.
ElementRecord XmlElement::ToRecord() const {
  if (element_ == nullptr) return ElementRecord();
  ElementRecord::AttributeMap attributes;
  const CompactTree::Attribute* end = tree_->AttributesEnd(element_);
  for (const CompactTree::Attribute* attribute = tree_->AttributesBegin(element_); attribute != end;
       ++attribute) {
    const std::u16string& name = tree_->NameText(attribute->name);
    if (attributes.find(name) != attributes.end()) continue;
    attributes.emplace(name, FromUtf8(tree_->Value(attribute)));
  }
  return ElementRecord(tree_->NameText(element_->name), std::move(attributes));
}

std::unique_ptr<XmlDocument> XmlDocument::FromMemory(std::string_view bytes) {
  auto document = std::make_unique<XmlDocument>();
  if (!document->LoadFromMemory(bytes)) return nullptr;
  return document;
}

std::unique_ptr<XmlDocument> XmlDocument::FromString(std::string bytes) {
  auto document = std::make_unique<XmlDocument>();
  if (!document->LoadFromString(std::move(bytes))) return nullptr;
  return document;
}

std::unique_ptr<XmlDocument> XmlDocument::FromMemory(std::string_view bytes,
                                                     std::unique_ptr<const XmlSource> source) {
  auto document = std::make_unique<XmlDocument>();
  if (!document->LoadFromMemory(bytes, std::move(source))) return nullptr;
  return document;
}

XmlDocument::~XmlDocument() { FreeTree(); }

void XmlDocument::FreeTree() {
  if (dom_ != nullptr) {
    std::lock_guard<std::mutex> lock(platform::ProcessLock());
    xmlFreeDoc(dom_);
  }
  dom_ = nullptr;
  domBuilt_ = false;
  ordered_ = false;
  tree_ = CompactTree();
  std::string().swap(bytes_);
  source_.reset();
  cursorElement_ = 0;
  cursorInDom_ = false;
  cursor_ = nullptr;
}

xmlDoc* XmlDocument::Dom() const {
  if (domBuilt_ || tree_.empty()) return dom_;
  std::lock_guard<std::mutex> lock(platform::ProcessLock());
  xmlInitParser();
  QuietLibxmlErrors quiet;
  std::string again;
  if (source_ != nullptr) again = source_->Bytes();
  const std::string_view bytes = WithoutByteOrderMark(source_ != nullptr ? again : bytes_);
  xmlDoc* dom =
      xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "", nullptr, kParseOptions);
  try {
    quiet.ThrowIfOutOfMemory();
    // The compact tree came from these bytes within the same budget, so this succeeds too.
    if (dom != nullptr &&
        (xmlDocGetRootElement(dom) == nullptr || !SubstituteAttributeEntities(dom, bytes.size()))) {
      xmlFreeDoc(dom);
      dom = nullptr;
    }
  } catch (...) {
    xmlFreeDoc(dom);
    throw;
  }
  dom_ = dom;
  domBuilt_ = true;
  return dom_;
}

const xmlNode* XmlDocument::DomElement(uint32_t index) const {
  const xmlNode* const root = Dom() == nullptr ? nullptr : xmlDocGetRootElement(dom_);
  // Both trees hold the elements reached through element children, in document order.
  const xmlNode* node = root;
  for (uint32_t at = 0; node != nullptr && at < index; ++at) {
    if (const xmlNode* child = FirstElementFrom(node->children)) {
      node = child;
      continue;
    }
    while (node != root && FirstElementFrom(node->next) == nullptr) node = node->parent;
    node = node == root ? nullptr : FirstElementFrom(node->next);
  }
  return node;
}

void XmlDocument::CursorToDom() const {
  if (cursorInDom_) return;
  cursor_ = tree_.empty() ? nullptr : DomElement(cursorElement_);
  cursorInDom_ = true;
}

void XmlDocument::ResetCursor() {
  cursorElement_ = 0;
  if (cursorInDom_) cursor_ = dom_ == nullptr ? nullptr : xmlDocGetRootElement(dom_);
}

void XmlDocument::SetCursor(XmlElement element) {
  cursorElement_ =
      element.element_ == nullptr || element.tree_ != &tree_ ? 0 : tree_.IndexOf(element.element_);
  if (cursorInDom_) cursor_ = tree_.empty() ? nullptr : DomElement(cursorElement_);
}

bool XmlDocument::CursorIsNotElement() const {
  if (!cursorInDom_) return tree_.empty();
  return cursor_ == nullptr || cursor_->type != XML_ELEMENT_NODE;
}

std::u16string XmlDocument::CursorName() const {
  if (CursorIsNotElement()) return std::u16string();
  if (!cursorInDom_) return tree_.NameText(tree_.At(cursorElement_)->name);
  return FromXml(cursor_->name);
}

bool XmlDocument::MoveToFirstChild() {
  if (tree_.empty()) return false;
  CursorToDom();
  // An entity reference's children pointer leads to the entity declaration in the DTD, which is
  // not part of the element tree.
  if (cursor_ == nullptr || cursor_->type == XML_ENTITY_REF_NODE || cursor_->children == nullptr) {
    return false;
  }
  cursor_ = cursor_->children;
  return true;
}

bool XmlDocument::MoveToNextSibling() {
  if (tree_.empty()) return false;
  CursorToDom();
  if (cursor_ == nullptr || cursor_->next == nullptr) return false;
  cursor_ = cursor_->next;
  return true;
}

OptionalText XmlDocument::CursorAttribute(std::u16string_view name) const {
  if (CursorIsNotElement()) return OptionalText();
  if (!cursorInDom_) {
    // xmlGetProp reads the first attribute of that local name, in any namespace.
    const XmlElement element(&tree_, tree_.At(cursorElement_));
    if (const CompactTree::Attribute* attribute = element.Find(name, false)) {
      return OptionalText(FromUtf8(tree_.Value(attribute)));
    }
    // Only then does a default the DTD declares count.
    if (!tree_.DeclaresAttributes()) return OptionalText();
    CursorToDom();
    if (CursorIsNotElement()) return OptionalText();
  }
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
  if (tree_.empty()) return records;
  std::vector<std::u16string_view> steps;
  if (SplitChildPath(xpath, &steps)) {
    // The same elements, in the same order, as libxml2's XPath gives, whose evaluation frees
    // memory twice or leaves node sets broken when an allocation fails.
    std::vector<XmlElement> level;
    if (Root().IsNamed(steps.front())) level.push_back(Root());
    std::vector<XmlElement> next;
    for (size_t step = 1; step < steps.size() && !level.empty(); ++step) {
      next.clear();
      for (const XmlElement& parent : level) parent.AppendChildrenNamed(steps[step], &next);
      level.swap(next);
    }
    records.reserve(level.size());
    for (const XmlElement& element : level) records.push_back(element.ToRecord());
    return records;
  }
  xmlDoc* const dom = Dom();
  if (dom == nullptr) return records;
  try {
    // Syntax errors report through the context's handler; a few internal messages still go to
    // the thread's generic channel.
    QuietLibxmlErrors quiet;
    std::unique_ptr<xmlXPathContext, XPathContextDeleter> context(xmlXPathNewContext(dom));
    if (context == nullptr) throw std::bad_alloc();
    context->error = QuietLibxmlErrors::NoteError;
    context->userData = &quiet;
    if (!ordered_) {
      // Numbers the elements once so that this and every later Select sort node sets cheaply.
      xmlXPathOrderDocElems(dom);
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
  bytes_.assign(bytes);
  return Load(bytes_);
}

bool XmlDocument::LoadFromString(std::string bytes) {
  FreeTree();
  bytes_ = std::move(bytes);
  return Load(bytes_);
}

bool XmlDocument::LoadFromMemory(std::string_view bytes, std::unique_ptr<const XmlSource> source) {
  FreeTree();
  source_ = std::move(source);
  return Load(bytes);
}

bool XmlDocument::Load(std::string_view all) {
  const std::string_view bytes = WithoutByteOrderMark(all);
  bool loaded = false;
  try {
    if (!bytes.empty() && bytes.size() <= static_cast<size_t>(INT_MAX)) {
      std::lock_guard<std::mutex> lock(platform::ProcessLock());
      xmlInitParser();
      QuietLibxmlErrors quiet;
      loaded = CompactTreeBuilder(&tree_, ExpansionBudget(bytes.size())).Parse(bytes);
      // A parse that ran out of memory stops early, yet may look well formed.
      quiet.ThrowIfOutOfMemory();
    }
  } catch (...) {
    FreeTree();
    throw;
  }
  if (!loaded) {
    // Whatever the parse recorded before it failed goes with the partial tree.
    xmlResetLastError();
    FreeTree();
  }
  return loaded;
}

}  // namespace capsdb
