// CompactTree: the elements of one parsed document and their attributes in flat arrays, which
// is all that walking a loaded document needs. XmlDocument builds it from libxml2's SAX2 events
// and owns it; XmlElement views point into it. Names are interned once per tree, so elements of
// one name share an id and a filter that matched one such element compares the rest by id.
#ifndef CAPSDB_XML_COMPACT_TREE_H_
#define CAPSDB_XML_COMPACT_TREE_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace capsdb {

class CompactTree {
 public:
  // Set in a name id when the element or attribute is in a namespace.
  static constexpr uint32_t kInNamespace = 0x80000000u;

  // Elements are in document order, so an element's first child, when it has one, is the next
  // element, and its attributes run up to the next element's first. The root is element 0.
  struct Element {
    uint32_t name;
    uint32_t firstAttribute;
    // The next sibling's index (0 for none: the root is nobody's sibling), and kHasChildren.
    uint32_t nextSibling;
  };
  static constexpr uint32_t kHasChildren = 0x80000000u;
  // An attribute's value runs up to the next attribute's; a last entry that is no attribute
  // closes the last value.
  struct Attribute {
    uint32_t name;
    uint32_t valueOffset;
  };

  bool empty() const { return elements_.empty(); }
  size_t ElementCount() const { return elements_.size(); }
  const Element* Root() const { return elements_.empty() ? nullptr : elements_.data(); }
  const Element* At(uint32_t index) const { return &elements_[index]; }
  uint32_t IndexOf(const Element* element) const {
    return static_cast<uint32_t>(element - elements_.data());
  }
  const Element* FirstChild(const Element* element) const {
    return (element->nextSibling & kHasChildren) != 0 ? element + 1 : nullptr;
  }
  const Element* NextSibling(const Element* element) const {
    const uint32_t next = element->nextSibling & ~kHasChildren;
    return next == 0 ? nullptr : &elements_[next];
  }
  const Attribute* AttributesBegin(const Element* element) const {
    return attributes_.data() + element->firstAttribute;
  }
  const Attribute* AttributesEnd(const Element* element) const {
    const Element* next = element + 1;
    return next == elements_.data() + elements_.size() ? &attributes_.back()
                                                       : attributes_.data() + next->firstAttribute;
  }
  std::string_view Value(const Attribute* attribute) const {
    return std::string_view(values_.data() + attribute->valueOffset,
                            attribute[1].valueOffset - attribute->valueOffset);
  }

  static bool InNamespace(uint32_t name) { return (name & kInNamespace) != 0; }
  // The name as UTF-16. Names come from libxml2 as well-formed UTF-8, so comparing UTF-16 texts
  // answers what comparing their UTF-8 forms would.
  const std::u16string& NameText(uint32_t name) const { return names_[name & ~kInNamespace]; }
  bool NameIs(uint32_t name, std::u16string_view text) const {
    const std::u16string& own = NameText(name);
    return own.size() == text.size() &&
           std::memcmp(own.data(), text.data(), text.size() * sizeof(char16_t)) == 0;
  }

  // Whether the document's DTD declares attributes, whose defaults only libxml2's tree answers.
  bool DeclaresAttributes() const { return declaresAttributes_; }

 private:
  friend class CompactTreeBuilder;

  std::vector<Element> elements_;
  std::vector<Attribute> attributes_;
  std::vector<std::u16string> names_;
  // Every attribute value, entity references substituted, back to back.
  std::string values_;
  bool declaresAttributes_ = false;
};

}  // namespace capsdb

#endif  // CAPSDB_XML_COMPACT_TREE_H_
