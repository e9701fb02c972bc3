// XmlDocument: a parsed XML document (libxml2 underneath) with a cursor for walking its tree,
// attribute reads and XPath 1.0 selection into self-contained ElementRecords.
// Loading parses into a CompactTree of elements and attributes only, which the XmlElement views
// and plain paths read; libxml2's own tree is built from the same bytes only when XPath or a
// cursor move first needs the other node types, so loads that just walk elements never pay for
// it. The document owns both; views and the cursor are valid only while the document lives.
// Loading and freeing take the process-wide lock; queries on one document are unlocked (the
// first XPath query or cursor move builds libxml2's tree), so one document is used by one thread
// at a time.
#ifndef CAPSDB_XML_XML_DOCUMENT_H_
#define CAPSDB_XML_XML_DOCUMENT_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capsdb/base/optional_text.h"
#include "capsdb/xml/compact_tree.h"
#include "capsdb/xml/element_record.h"
#include "capsdb/xml/xml_source.h"

struct _xmlDoc;
struct _xmlNode;

namespace capsdb {

class ElementSet;

// A read-only view of one element of a loaded document, for walking the tree without XPath.
// A default-constructed view is null (false in a boolean test); every query on it answers empty.
class XmlElement {
 public:
  XmlElement() = default;

  explicit operator bool() const { return element_ != nullptr; }
  bool operator==(const XmlElement& other) const { return element_ == other.element_; }
  bool operator!=(const XmlElement& other) const { return element_ != other.element_; }

  // The local name, as records carry it, whatever namespace the element is in.
  std::u16string Name() const;
  // True when an unprefixed XPath name test would match: same local name and no namespace.
  // Compares without building a UTF-16 copy.
  bool IsNamed(std::u16string_view name) const {
    return element_ != nullptr && !CompactTree::InNamespace(element_->name) &&
           tree_->NameIs(element_->name, name);
  }
  // Reads the element's own attributes only, with entities resolved: the same value a Select
  // record of this element holds (the first attribute of that local name, in any namespace).
  OptionalText Attribute(std::u16string_view name) const;
  // The same value into *value, reusing its room; false, with *value emptied, when absent.
  bool AttributeInto(std::u16string_view name, std::u16string* value) const;
  // The same value as UTF-8 bytes: a view into the tree, valid while the document lives.
  std::optional<std::string_view> AttributeBytes(std::u16string_view name) const;
  // The value V for which the XPath predicate [@name='V'] selects this element; absent when no
  // value does. libxml2 compares only attributes outside any namespace. (Its pre-screen by a
  // hash of the leading literal text always passes here: loading substitutes entity references
  // in attribute values, so that text is the whole value.)
  OptionalText SelectableAttribute(std::u16string_view name) const;
  // The same value as UTF-8 bytes, without a copy: a view into the tree, valid while the
  // document lives.
  std::optional<std::string_view> SelectableAttributeBytes(std::u16string_view name) const;
  // The first child, or next sibling, that is an element; a null view when there is none.
  XmlElement FirstChildElement() const {
    return element_ == nullptr ? XmlElement() : XmlElement(tree_, tree_->FirstChild(element_));
  }
  XmlElement NextSiblingElement() const {
    return element_ == nullptr ? XmlElement() : XmlElement(tree_, tree_->NextSibling(element_));
  }
  // Appends the child elements for which IsNamed(name) holds, in order; returns how many child
  // elements were walked.
  size_t AppendChildrenNamed(std::u16string_view name, std::vector<XmlElement>* out) const;
  size_t AppendChildrenNamed(std::u16string_view name, ElementSet* out) const;
  // The k-th (1-based) of those children, looking at no more than limit child elements: a null
  // view when there is none, with *cut set when the walk stopped at the limit first.
  XmlElement NthChildNamed(std::u16string_view name, size_t k, size_t limit, bool* cut) const;
  // The next sibling for which IsNamed(name) holds; a null view when there is none.
  XmlElement NextSiblingNamed(std::u16string_view name) const;
  // The record Select would produce for this element.
  ElementRecord ToRecord() const;
  // Tells elements apart, for use as a map key; null for a null view.
  const void* Identity() const { return element_; }

 private:
  friend class XmlDocument;
  XmlElement(const CompactTree* tree, const CompactTree::Element* element)
      : tree_(tree), element_(element) {}
  template <typename Out>
  size_t AppendChildren(std::u16string_view name, Out* out) const;
  // The first attribute of that name, outside any namespace only if asked; null when none.
  const CompactTree::Attribute* Find(std::u16string_view name, bool outsideNamespacesOnly) const;

  const CompactTree* tree_ = nullptr;
  const CompactTree::Element* element_ = nullptr;
};

class XmlDocument final {
 public:
  // A loaded document, or null when the bytes are not well-formed XML with a root element.
  static std::unique_ptr<XmlDocument> FromMemory(std::string_view bytes);
  // The same, keeping the caller's buffer (for building libxml2's tree later) instead of a copy.
  static std::unique_ptr<XmlDocument> FromString(std::string bytes);
  // The same, keeping source, which gives the bytes again, instead of a copy of them.
  static std::unique_ptr<XmlDocument> FromMemory(std::string_view bytes,
                                                 std::unique_ptr<const XmlSource> source);

  XmlDocument() = default;
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Puts the cursor back on the root element.
  void ResetCursor();
  // Puts the cursor on an element of this document (a null view: on the root).
  void SetCursor(XmlElement element);
  bool CursorIsNotElement() const;
  // Empty when the cursor is not on an element.
  std::u16string CursorName() const;
  // Moves to the first child node of any type (text and comments included). False, cursor
  // unchanged, when there is none; an entity reference counts as having no children.
  bool MoveToFirstChild();
  // Moves to the next sibling node of any type; false, cursor unchanged, when there is none.
  bool MoveToNextSibling();
  // The cursor element's attribute with entities resolved (xmlGetProp, so an attribute default
  // declared in the document's DTD counts as present).
  OptionalText CursorAttribute(std::u16string_view name) const;
  // Every element the XPath 1.0 expression selects, in document order. Empty when nothing
  // matches, the result is not a node set, or the expression is invalid; throws only
  // std::bad_alloc, never a partial result. Plain absolute paths are walked without XPath.
  std::vector<ElementRecord> Select(std::u16string_view xpath) const;
  // Replaces any previous tree. A leading UTF-8 byte-order mark is skipped. Entity references
  // in attribute values are substituted here, once. False when parsing fails, there is no root
  // element, or the substituted values would outgrow the expansion budget (limits.h);
  // libxml2's last error is then cleared and nothing printed. Running out of memory throws
  // std::bad_alloc and leaves no tree.
  bool LoadFromMemory(std::string_view bytes);
  // The same, keeping the caller's buffer instead of a copy of it.
  bool LoadFromString(std::string bytes);
  // The same, keeping source instead of a copy of the bytes: libxml2's tree, when asked for,
  // is parsed from what source gives.
  bool LoadFromMemory(std::string_view bytes, std::unique_ptr<const XmlSource> source);

  // The root element, or a null view when nothing is loaded.
  XmlElement Root() const { return XmlElement(&tree_, tree_.Root()); }
  // The root and every element below it, through element children only; 0 when nothing is
  // loaded.
  size_t ElementCount() const { return tree_.ElementCount(); }

 private:
  void FreeTree();
  // Parses the bytes into the compact tree; on failure nothing is kept.
  bool Load(std::string_view bytes);
  // Parses the kept bytes into libxml2's tree once; null when nothing is loaded.
  _xmlDoc* Dom() const;
  // Moves the cursor from the compact tree onto the same element of libxml2's tree.
  void CursorToDom() const;
  // The element of libxml2's tree that is element `index` of the compact tree.
  const _xmlNode* DomElement(uint32_t index) const;

  CompactTree tree_;
  // The loaded bytes, or what gives them again, for building libxml2's tree when asked.
  std::string bytes_;
  std::unique_ptr<const XmlSource> source_;
  mutable _xmlDoc* dom_ = nullptr;
  mutable bool domBuilt_ = false;
  // The cursor rests on a compact element until a move needs libxml2's tree; from then on it is
  // a node of that tree.
  mutable uint32_t cursorElement_ = 0;
  mutable bool cursorInDom_ = false;
  mutable const _xmlNode* cursor_ = nullptr;
  // Whether the elements were numbered for XPath's sorting; done at the first Select, so that
  // documents never queried do not pay for it.
  mutable bool ordered_ = false;
};

}  // namespace capsdb

#endif  // CAPSDB_XML_XML_DOCUMENT_H_
